#include "vorn/runtime/binding.hpp"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include "vorn/runtime/barrier.hpp"
#include "vorn/runtime/types.hpp"

namespace vorn {

namespace {

PyObject* load_name = nullptr;  // "LoadLibrary", interned at the first module's load

binding_object* obj(PyObject* self) { return reinterpret_cast<binding_object*>(self); }

bool any_pointer(const binding_spec& s, PyObject* self) {
    for (size_t k = 0; k < s.count; ++k)
        if (s.exports[k].is_set(self)) return true;
    return false;
}

void null_pointers(const binding_spec& s, PyObject* self) {
    for (size_t k = 0; k < s.count; ++k) s.exports[k].store(self, nullptr);
}

}  // namespace

// A resolution of a binding's exports under way: initialize's (for the whole
// of its resolving step, an override included) or a direct call of
// _initialize_function_pointers. Every lookup runs Python code, which may
// shut the binding down or load it again; the resolution is told so, and
// stops before its next store. A library let go while a resolution still
// looks its symbols up is freed when the last such resolution ends, so that
// no lookup runs on a closed handle. Kept on the stack, linked in the binding
// class's list; the interpreter lock orders every change.
//
// It lives on the heap, held by the frame that made it (`held_resolution`):
// a thread unwound at exit (barrier.hpp) leaves it linked, since unlinking
// it without the interpreter lock would race the thread that finalises, and
// so it must outlive the frame.
struct binding_resolution {
    binding_spec& s;
    PyObject* self;
    ref lib;
    bool stopped = false;    // the binding no longer holds `lib` as loaded
    bool shut_down = false;  // ... because deinitialize let it go (else: loaded again)
    bool release = false;    // this resolution frees `lib` when it ends
    binding_resolution* next;

    binding_resolution(binding_spec& spec, PyObject* o, PyObject* l)
        : s(spec), self(o), lib(ref::borrow(l)), next(spec.resolving) {
        s.resolving = this;
    }
    binding_resolution(const binding_resolution&) = delete;
    binding_resolution& operator=(const binding_resolution&) = delete;
    ~binding_resolution() { unlink(); }

    void unlink() {
        for (binding_resolution** p = &s.resolving; *p; p = &(*p)->next)
            if (*p == this) {
                *p = next;
                return;
            }
    }
};

namespace {

struct held_resolution {
    binding_resolution* r;
    held_resolution(binding_spec& s, PyObject* self, PyObject* lib)
        : r(new binding_resolution(s, self, lib)) {}
    held_resolution(const held_resolution&) = delete;
    held_resolution& operator=(const held_resolution&) = delete;
    ~held_resolution() noexcept(false) {
        if (holds_interpreter()) delete r;
    }
    binding_resolution* operator->() const { return r; }
};

binding_resolution* resolving(const binding_spec& s, PyObject* lib) {
    for (binding_resolution* r = s.resolving; r; r = r->next)
        if (r->lib.get() == lib) return r;
    return nullptr;
}

// Whether `self` holds `lib` loaded: it has addresses from it, or a
// resolution of it is under way and has not been stopped.
bool holds(const binding_spec& s, PyObject* self, PyObject* lib) {
    if (lib == Py_None) return false;
    if (any_pointer(s, self)) return true;
    for (binding_resolution* r = s.resolving; r; r = r->next)
        if (r->self == self && r->lib.get() == lib && !r->stopped) return true;
    return false;
}

// `self` lets its library go: no address stays, and every resolution on it
// stops at its next step.
void let_go(const binding_spec& s, PyObject* self, bool shut_down) {
    null_pointers(s, self);
    for (binding_resolution* r = s.resolving; r; r = r->next)
        if (r->self == self && !r->stopped) {
            r->stopped = true;
            r->shut_down = shut_down;
        }
}

// Released by deinitialize: the library object stays in `lib`, nothing
// holds it loaded.
bool is_freed(const binding_spec& s, PyObject* self) {
    PyObject* lib = reinterpret_cast<binding_object*>(self)->lib;
    return lib != Py_None && !holds(s, self, lib);
}

// The loaded objects whose path ends in the file name `name` (the first few
// kept, every one counted). The loader's lock is held while this runs:
// nothing here calls into Python or throws.
struct loaded_search {
    const char* name;
    char* paths[8] = {};  // malloc'd copies
    size_t count = 0;
    bool out_of_memory = false;
    ~loaded_search() {
        for (char* p : paths) std::free(p);
    }
};

int find_loaded(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<loaded_search*>(data);
    const char* path = info->dlpi_name;
    // A relative path named a file from a directory that may no longer be current.
    if (!path || path[0] != '/' || std::strcmp(std::strrchr(path, '/') + 1, search->name) != 0)
        return 0;
    if (search->count < std::size(search->paths) &&
        !(search->paths[search->count] = strdup(path))) {
        search->out_of_memory = true;
        return 1;
    }
    ++search->count;
    return 0;
}

using c_string = std::unique_ptr<char, decltype(&std::free)>;

ref fs_path(const char* path) { return ref::steal(PyUnicode_DecodeFSDefault(path)); }

// The path this binding loaded its library from last (an absolute one), or
// None: the library object records what it was loaded as.
ref last_path(binding_spec& s, PyObject* self) {
    PyObject* lib = obj(self)->lib;
    int is_lib = lib == Py_None ? 0 : PyObject_IsInstance(lib, s.cdll_type);
    if (is_lib < 0) return {};
    if (is_lib) {
        ref name = ref::steal(PyObject_GetAttrString(lib, "_name"));
        if (!name) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return {};
            PyErr_Clear();
        } else if (PyUnicode_Check(name.get()) && PyUnicode_GetLength(name.get()) > 0 &&
                   PyUnicode_READ_CHAR(name.get(), 0) == '/') {
            return name;
        }
    }
    return ref::borrow(Py_None);
}

// The key of the folder a thread loads libraries from, in its state dict.
PyObject* folder_key() {
    static interned key{"vorn.library_folder"};
    return key.get();
}

// The folder this thread loads libraries from (borrowed), or None for the
// current directory; null with an error set.
PyObject* thread_library_folder() {
    PyObject* key = folder_key();
    PyObject* dict = key ? PyThreadState_GetDict() : nullptr;
    if (!dict) return key ? Py_None : nullptr;
    PyObject* folder = PyDict_GetItemWithError(dict, key);
    return folder || PyErr_Occurred() ? folder : Py_None;
}

// `name` in `folder` (a str), when a file of that name is there: the path
// as a str; else None; null with an error set. A name there that leads
// nowhere (a dangling link, a loop of links) is named with the reason.
ref file_in(PyObject* folder, const char* name) {
    ref full = ref::steal(PyUnicode_FromFormat("%U/%s", folder, name));
    ref bytes = full ? ref::steal(PyUnicode_EncodeFSDefault(full.get())) : ref{};
    if (!bytes) return {};
    struct stat st;
    if (stat(PyBytes_AS_STRING(bytes.get()), &st) == 0) return full;
    const int err = errno;
    if (lstat(PyBytes_AS_STRING(bytes.get()), &st) != 0) return ref::borrow(Py_None);
    PyErr_Format(PyExc_OSError, "%U: %s, so not loaded as a library", full.get(),
                 std::strerror(err));
    return {};
}

// Where a binding loads its library from, and where it looked first.
struct library_choice {
    ref path;       // a path, or the bare name for the loader's own search
    ref looked_in;  // the folder looked in first (None: no current directory)
    bool bare = false;
};

// The library's path: the file in the folder this thread loads from, or else
// in the current directory, when there is one (the registry makes its
// folder current, and names it to the thread, while a service initialises);
// else the file this binding loaded last (it knows its path); else the file
// of the one library of that name already loaded, as the loader the
// libraries were written for finds a loaded library by its name from
// anywhere (by path, since a library need not carry its file name as its
// soname), but never a guess among several; else the bare name for the
// loader's own search.
// False with an error set.
bool library_path(binding_spec& s, PyObject* self, library_choice& c) {
    const char* dll_name = s.dll_name;
    PyObject* folder = thread_library_folder();
    if (!folder) return false;
    c.looked_in = ref::borrow(folder);
    if (folder == Py_None) {
        c_string cwd{getcwd(nullptr, 0), &std::free};
        if (!cwd && errno == ENOMEM) return PyErr_NoMemory(), false;
        c.looked_in = cwd ? fs_path(cwd.get()) : ref::borrow(Py_None);
        if (!c.looked_in) return false;
    }
    if (c.looked_in.get() != Py_None) {
        c.path = file_in(c.looked_in.get(), dll_name);
        if (!c.path || c.path.get() != Py_None) return bool(c.path);
    }
    c.path = last_path(s, self);
    if (!c.path || c.path.get() != Py_None) return bool(c.path);
    loaded_search search{dll_name};
    dl_iterate_phdr(find_loaded, &search);
    if (search.out_of_memory) return PyErr_NoMemory(), false;
    if (search.count <= 1) {
        c.bare = search.count == 0;
        c.path = fs_path(c.bare ? dll_name : search.paths[0]);
        return bool(c.path);
    }
    ref names = ref::steal(PyUnicode_FromString(""));
    for (size_t k = 0; names && k < std::size(search.paths) && search.paths[k]; ++k) {
        ref one = fs_path(search.paths[k]);
        names = one ? ref::steal(PyUnicode_FromFormat("%U%s%U", names.get(), k ? ", " : "",
                                                      one.get()))
                    : ref{};
    }
    if (!names) return false;
    PyErr_Format(PyExc_OSError,
                 "%s: %zu loaded libraries have this name (%U%s); make the folder of the one "
                 "to load current",
                 dll_name, search.count, names.get(),
                 search.count > std::size(search.paths) ? ", ..." : "");
    return false;
}

// Whether a library of the file name `name` is loaded: the loader takes it
// for a dependency of that name without opening any file.
bool loaded_by_name(const std::string& name) {
    loaded_search search{name.c_str()};
    dl_iterate_phdr(find_loaded, &search);
    return search.count > 0;
}

// A folder the loader searches. `sure`: a library found there is the one it
// opens; else it may pass the folder over (one of the values a token may
// take, which the loader's build or the processor decides).
struct search_folder {
    std::string path;
    bool sure = true;
};

// The length of the loader's token `name` ("ORIGIN", ...) at `at` in `text`,
// just past a '$', as $NAME or ${NAME}; 0 if it is not there.
size_t token_at(const std::string& text, size_t at, std::string_view name) {
    const bool braced = at < text.size() && text[at] == '{';
    if (text.compare(at + braced, name.size(), name) != 0) return 0;
    const size_t end = at + braced + name.size();
    if (braced) return end < text.size() && text[end] == '}' ? name.size() + 2 : 0;
    return end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '_')
               ? 0
               : name.size();
}

// The folders of a search path (`list`, its entries parted by one of
// `separators`) as the loader takes them, appended to `out`: an empty entry
// is the current directory; $ORIGIN is `origin`; $LIB and $PLATFORM take
// each value the loader may give them on this machine; another token stays.
void add_search_path(const std::string& list, const char* separators, const std::string& origin,
                     std::vector<search_folder>& out) {
    static constexpr const char* lib_values[] = {"lib/x86_64-linux-gnu", "lib64", "lib"};
    static constexpr const char* platform_values[] = {"haswell", "xeon_phi", "x86_64"};
    for (size_t at = 0; !list.empty();) {
        const size_t end = std::min(list.find_first_of(separators, at), list.size());
        const std::string entry = end > at ? list.substr(at, end - at) : std::string(1, '.');
        std::vector<std::string> variants{std::string()};
        bool sure = true;
        for (size_t k = 0; k < entry.size();) {
            const size_t dollar = std::min(entry.find('$', k), entry.size());
            for (auto& v : variants) v.append(entry, k, dollar - k);
            if (dollar == entry.size()) break;
            std::span<const char* const> values;
            const char* one[] = {origin.c_str()};
            size_t length = 0;
            if ((length = token_at(entry, dollar + 1, "ORIGIN")))
                values = one;
            else if ((length = token_at(entry, dollar + 1, "LIB")))
                values = lib_values;
            else if ((length = token_at(entry, dollar + 1, "PLATFORM")))
                values = platform_values;
            if (values.empty()) {
                for (auto& v : variants) v += '$';
                k = dollar + 1;
                continue;
            }
            sure = sure && values.size() == 1;
            std::vector<std::string> next;
            for (const auto& v : variants)  // bounded: a path of many tokens is looked in less
                for (const char* value : values)
                    if (next.size() < 64) next.push_back(v + value);
            variants = std::move(next);
            k = dollar + 1 + length;
        }
        for (auto& v : variants) out.push_back({std::move(v), sure});
        if (end >= list.size()) break;
        at = end + 1;
    }
}

// The folders of LD_LIBRARY_PATH as the loader took them when the process
// started (it reads the variable then, once; $ORIGIN is the program's folder).
std::vector<search_folder> library_path_folders() {
    std::string environ_text;
    const int fd = open("/proc/self/environ", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[4096];
        for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
            environ_text.append(chunk, static_cast<size_t>(n));
        close(fd);
    }
    std::string value;
    bool found = false;
    for (size_t at = 0; at < environ_text.size() && !found;) {
        const size_t end = std::min(environ_text.find('\0', at), environ_text.size());
        if (environ_text.compare(at, 16, "LD_LIBRARY_PATH=") == 0) {
            value = environ_text.substr(at + 16, end - at - 16);
            found = true;
        }
        at = end + 1;
    }
    if (!found && fd < 0)
        if (const char* v = getenv("LD_LIBRARY_PATH")) value = v;
    c_string program{realpath("/proc/self/exe", nullptr), &std::free};
    std::string origin = program ? std::string(program.get()) : std::string();
    origin.resize(std::min(origin.rfind('/'), origin.size()));
    std::vector<search_folder> folders;
    add_search_path(value, ":;", origin, folders);
    return folders;
}

// The folders the loader looks in for a bare name loaded from Python, in its
// order (the program's run path, LD_LIBRARY_PATH, the system's folders), as
// it tells them.
std::vector<search_folder> search_folders() {
    std::vector<search_folder> folders;
    void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    Dl_serinfo size;
    if (self && dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::unique_ptr<char[]> buffer(new char[size.dls_size]);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.get());
        *info = size;
        if (dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 &&
            dlinfo(self, RTLD_DI_SERINFO, info) == 0)
            for (unsigned k = 0; k < info->dls_cnt; ++k) {
                std::string folder = info->dls_serpath[k].dls_name;
                while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                folders.push_back({std::move(folder)});
            }
    }
    if (self) dlclose(self);
    return folders;
}

// The subfolders the loader tries in each folder it searches, in its order,
// before the folder itself: glibc-hwcaps/<level>/ for each x86-64 level the
// processor has, then each combination of tls/, the platform's name and the
// processor's capabilities. Which of them it tries depends on the processor
// and the loader's settings: every one is given.
const std::vector<std::string>& loader_subfolders() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out{"glibc-hwcaps/x86-64-v4", "glibc-hwcaps/x86-64-v3",
                                     "glibc-hwcaps/x86-64-v2"};
        for (const char* tls : {"tls/", ""})
            for (const char* platform : {"haswell/", "xeon_phi/", "x86_64/", ""})
                for (const char* avx : {"avx512_1/", ""})
                    for (const char* x86 : {"x86_64/", ""}) {
                        std::string sub = std::string(tls) + platform + avx + x86;
                        if (sub.empty()) continue;
                        sub.pop_back();
                        if (std::find(out.begin(), out.end(), sub) == out.end())
                            out.push_back(std::move(sub));
                    }
        return out;
    }();
    return list;
}

// What a library file and the dependencies the loader would open for it
// must be before the loader opens them, since the loader's own checks come
// too late or say the wrong thing:
// - a regular file: the loader opens a FIFO and waits for a writer;
// - whole: it maps every loadable segment without comparing it with the
//   file's size, and the first touch of a page past the end (a copy that was
//   cut short) kills the process with SIGBUS; so does a program header count
//   of PN_XNUM, which it takes as 65535 headers;
// - for this machine: of another machine's library it says only "cannot
//   open shared object file: No such file or directory".
// A file that is no ELF file at all, or one the loader refuses by itself,
// is left to its own message. A name without a folder is looked for as the
// loader looks for it: a library's dependency in its DT_RPATH (where it has
// no DT_RUNPATH), LD_LIBRARY_PATH, its DT_RUNPATH, then the loader's other
// folders, unless one of that name is loaded; where the loader would pass a
// file over (another machine's), so does the check. In each folder it first
// tries the subfolders of loader_subfolders, which are all looked in. (The
// loader's cache of system libraries is not looked in, nor the folders of
// its --library-path when it started the program itself.)
class library_check {
public:
    // False with OSError set when `path` or a dependency it needs must not
    // be loaded.
    bool check(const std::string& path) { return check_file(path, {}, false) != verdict::refused; }

    // The same for the bare name `name` that the loader is to look for.
    bool check_bare(const std::string& name) { return search(name, {}, search_folders()); }

private:
    // What a file found is to the loader: the one it loads (which passed),
    // one that must not be loaded (OSError set), or one it passes over.
    enum class verdict { taken, refused, passed_over };

    std::vector<std::string> seen_;
    std::vector<search_folder> library_path_;
    bool library_path_read_ = false;
    std::vector<search_folder> other_folders_;  // the loader's, less LD_LIBRARY_PATH's
    // The subfolders of loader_subfolders found in a folder, by folder.
    std::vector<std::pair<std::string, std::vector<std::string>>> subfolders_;

    // `path`, which `needed_by` needs, if given; `searched`: found by a
    // search, which goes on past a file the loader passes over.
    verdict check_file(const std::string& path, const std::string& needed_by, bool searched) {
        for (const auto& p : seen_)
            if (p == path) return verdict::taken;
        if (seen_.size() >= 64) return verdict::taken;  // ample for any library's dependencies
        seen_.push_back(path);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return verdict::taken;  // the loader says why
        if (!S_ISREG(st.st_mode))
            return refuse(path, needed_by, "not a regular file", true), verdict::refused;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return searched && errno == EACCES ? verdict::passed_over : verdict::taken;
        const verdict v = check_open(fd, path, needed_by, searched);
        close(fd);
        return v;
    }

    verdict check_open(int fd, const std::string& path, const std::string& needed_by,
                       bool searched) {
        struct stat st;
        if (fstat(fd, &st) != 0) return verdict::taken;
        if (!S_ISREG(st.st_mode))
            return refuse(path, needed_by, "not a regular file", true), verdict::refused;
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        Elf64_Ehdr eh{};
        const ssize_t n = pread(fd, &eh, sizeof eh, 0);
        if (n < SELFMAG || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return verdict::taken;
        if (n > EI_DATA && (eh.e_ident[EI_CLASS] != ELFCLASS64 ||
                            eh.e_ident[EI_DATA] != ELFDATA2LSB ||
                            (n >= 20 && eh.e_machine != EM_X86_64))) {
            // In a search the loader passes over another class's library or
            // another machine's, and stops at the rest.
            if (searched && (eh.e_ident[EI_CLASS] != ELFCLASS64 ||
                             (eh.e_ident[EI_DATA] == ELFDATA2LSB && n >= 20)))
                return verdict::passed_over;
            std::string what = "a library for another machine type (" + machine(eh, n) + ")";
            return refuse(path, needed_by, what.c_str(), false), verdict::refused;
        }
        if (static_cast<size_t>(n) < sizeof eh)
            return cut_short(path, needed_by, size, sizeof eh), verdict::refused;
        if (eh.e_phnum == PN_XNUM)
            return refuse(path, needed_by, "65535 or more program headers (PN_XNUM)", true),
                   verdict::refused;
        if (eh.e_phentsize != sizeof(Elf64_Phdr)) return verdict::taken;
        const uint64_t headers_end = eh.e_phoff + uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr);
        if (eh.e_phoff > size || headers_end > size)
            return cut_short(path, needed_by, size, std::max<uint64_t>(headers_end, eh.e_phoff)),
                   verdict::refused;
        std::vector<Elf64_Phdr> ph(eh.e_phnum);
        const size_t bytes = ph.size() * sizeof(Elf64_Phdr);
        if (pread(fd, ph.data(), bytes, static_cast<off_t>(eh.e_phoff)) !=
            static_cast<ssize_t>(bytes))
            return verdict::taken;
        uint64_t end = headers_end;
        const Elf64_Phdr* dynamic = nullptr;
        constexpr uint64_t page = 4096;
        for (const auto& p : ph) {
            if (p.p_type == PT_DYNAMIC) dynamic = &p;
            if (p.p_type != PT_LOAD) continue;
            if (p.p_filesz == 0) {
                // Nothing from the file, but where it begins within a page
                // the loader maps the page that holds its offset all the
                // same, and clears the rest of it.
                if (p.p_vaddr % page != 0)
                    end = std::max(end, (p.p_offset & ~(page - 1)) + 1);
                continue;
            }
            const uint64_t segment_end = p.p_offset + p.p_filesz;
            end = std::max(end, segment_end < p.p_offset ? UINT64_MAX : segment_end);
        }
        if (end > size) return cut_short(path, needed_by, size, end), verdict::refused;
        return !dynamic || check_needed(fd, path, ph, *dynamic, size) ? verdict::taken
                                                                       : verdict::refused;
    }

    // The dependencies of the library `path` (open at `fd`), as the loader
    // would find them.
    bool check_needed(int fd, const std::string& path, const std::vector<Elf64_Phdr>& ph,
                      const Elf64_Phdr& dynamic, uint64_t size) {
        if (dynamic.p_offset > size || dynamic.p_filesz > size - dynamic.p_offset) return true;
        std::vector<Elf64_Dyn> dyn(dynamic.p_filesz / sizeof(Elf64_Dyn));
        const size_t bytes = dyn.size() * sizeof(Elf64_Dyn);
        if (pread(fd, dyn.data(), bytes, static_cast<off_t>(dynamic.p_offset)) !=
            static_cast<ssize_t>(bytes))
            return true;
        uint64_t strtab = 0, strsz = 0;
        std::vector<uint64_t> needed, runpath, rpath;
        for (const auto& d : dyn) {
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag == DT_STRTAB) strtab = d.d_un.d_ptr;
            if (d.d_tag == DT_STRSZ) strsz = d.d_un.d_val;
            if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
            if (d.d_tag == DT_RUNPATH) runpath.push_back(d.d_un.d_val);
            if (d.d_tag == DT_RPATH) rpath.push_back(d.d_un.d_val);
        }
        // The string table, found through the segment that maps it.
        uint64_t at = UINT64_MAX;
        for (const auto& p : ph)
            if (p.p_type == PT_LOAD && strtab >= p.p_vaddr && strtab - p.p_vaddr < p.p_filesz)
                at = p.p_offset + (strtab - p.p_vaddr);
        if (needed.empty() || at > size || strsz > size - at || strsz > (1u << 20)) return true;
        std::string strings(strsz, '\0');
        if (pread(fd, strings.data(), strsz, static_cast<off_t>(at)) !=
            static_cast<ssize_t>(strsz))
            return true;
        auto text = [&](uint64_t offset) {
            return offset < strings.size() ? std::string(strings.c_str() + offset) : std::string();
        };
        const size_t slash = path.rfind('/');
        const std::string origin = slash == std::string::npos ? "." : path.substr(0, slash);
        auto run_path = [&](const std::vector<uint64_t>& offsets,
                            std::vector<search_folder>& out) {
            for (uint64_t offset : offsets) add_search_path(text(offset), ":", origin, out);
        };
        if (!library_path_read_) {
            library_path_ = library_path_folders();
            for (auto& folder : search_folders())
                if (std::none_of(library_path_.begin(), library_path_.end(),
                                 [&](const search_folder& f) { return f.path == folder.path; }))
                    other_folders_.push_back(folder);
            library_path_read_ = true;
        }
        std::vector<search_folder> folders;
        if (runpath.empty()) run_path(rpath, folders);
        folders.insert(folders.end(), library_path_.begin(), library_path_.end());
        run_path(runpath, folders);
        folders.insert(folders.end(), other_folders_.begin(), other_folders_.end());
        for (uint64_t offset : needed) {
            const std::string name = text(offset);
            if (name.empty() || name.find('/') != std::string::npos || loaded_by_name(name))
                continue;
            if (!search(name, path, folders)) return false;
        }
        return true;
    }

    // The file of the bare name `name` that the loader would open, looked for
    // in `folders` in turn (in each first in its subfolders), checked. A
    // link there that leads nowhere the loader passes over, but one it
    // cannot follow (a loop) stops it: either is named with the reason, the
    // first where nothing else is found. A library that passes in a folder
    // not sure to be searched lets the search go on.
    bool search(const std::string& name, const std::string& needed_by,
                const std::vector<search_folder>& folders) {
        std::string nowhere;
        // True or false: the search ends so; empty: it goes on.
        auto look = [&](const std::string& candidate, bool sure) -> std::optional<bool> {
            struct stat st;
            if (stat(candidate.c_str(), &st) != 0) {
                const int err = errno;
                if (lstat(candidate.c_str(), &st) != 0) return {};  // nothing there
                if (err != ENOENT && err != EACCES)
                    return refuse(candidate, needed_by, std::strerror(err), true);
                if (nowhere.empty()) nowhere = candidate;
                return {};
            }
            switch (check_file(candidate, needed_by, true)) {
                case verdict::taken: return sure ? std::optional<bool>(true) : std::nullopt;
                case verdict::refused: return false;
                case verdict::passed_over: return {};
            }
            return {};
        };
        for (const auto& folder : folders) {
            for (const auto& sub : subfolders(folder.path))
                if (auto ends = look(folder.path + "/" + sub + "/" + name, false)) return *ends;
            if (auto ends = look(folder.path + "/" + name, folder.sure)) return *ends;
        }
        return nowhere.empty() || refuse(nowhere, needed_by, std::strerror(ENOENT), true);
    }

    // The subfolders of loader_subfolders that `folder` has (most have none:
    // a look for each first step). A copy: a search within the caller's loop
    // (for a dependency) adds to the list.
    std::vector<std::string> subfolders(const std::string& folder) {
        for (const auto& [path, found] : subfolders_)
            if (path == folder) return found;
        auto is_folder = [&](std::string_view sub) {
            struct stat st;
            return stat((folder + "/").append(sub).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        };
        std::vector<std::pair<std::string_view, bool>> firsts;  // a first step, and if there
        std::vector<std::string> found;
        for (const std::string& sub : loader_subfolders()) {
            const std::string_view first = std::string_view(sub).substr(0, sub.find('/'));
            auto known = std::find_if(firsts.begin(), firsts.end(),
                                      [&](const auto& f) { return f.first == first; });
            if (known == firsts.end()) known = firsts.insert(known, {first, is_folder(first)});
            if (known->second && (first == sub || is_folder(sub))) found.push_back(sub);
        }
        subfolders_.emplace_back(folder, found);
        return found;
    }

    static std::string machine(const Elf64_Ehdr& eh, ssize_t n) {
        if (eh.e_ident[EI_CLASS] == ELFCLASS32) return "32-bit";
        if (eh.e_ident[EI_CLASS] != ELFCLASS64)
            return "ELF class " + std::to_string(eh.e_ident[EI_CLASS]);
        if (eh.e_ident[EI_DATA] == ELFDATA2MSB) return "big-endian";
        if (eh.e_ident[EI_DATA] != ELFDATA2LSB)
            return "ELF data encoding " + std::to_string(eh.e_ident[EI_DATA]);
        if (n < 20) return "ELF machine unknown";
        static const struct {
            int code;
            const char* name;
        } known[] = {{EM_386, "x86, 32-bit"}, {EM_ARM, "ARM"}, {EM_AARCH64, "AArch64"},
                     {EM_PPC64, "PowerPC"}, {EM_S390, "S/390"}, {EM_RISCV, "RISC-V"},
                     {EM_MIPS, "MIPS"}, {EM_LOONGARCH, "LoongArch"}};
        for (const auto& k : known)
            if (k.code == eh.e_machine) return k.name;
        return "ELF machine " + std::to_string(eh.e_machine);
    }

    static bool cut_short(const std::string& path, const std::string& needed_by, uint64_t size,
                          uint64_t needed) {
        std::string what = "cut short (" + std::to_string(size) + " bytes of at least " +
                           std::to_string(needed) + ")";
        return refuse(path, needed_by, what.c_str(), true);
    }

    // Sets OSError "<path>: <what>, so not loaded[ as a library][ (needed by
    // <needed_by>)]". Returns false.
    static bool refuse(const std::string& path, const std::string& needed_by, const char* what,
                       bool as_library) {
        ref name = fs_path(path.c_str());
        ref by = fs_path(needed_by.c_str());
        if (by && !needed_by.empty())
            by = ref::steal(PyUnicode_FromFormat(" (needed by %U)", by.get()));
        if (name && by)
            PyErr_Format(PyExc_OSError, "%U: %s, so not loaded%s%U", name.get(), what,
                         as_library ? " as a library" : "", by.get());
        return false;
    }
};

// Load the library chosen, through ctypes, once library_check passes it; a
// failure of the loader says where the library was looked for, or which
// library needed the one it could not load.
ref load_library(binding_spec& s, PyObject* cdll, const library_choice& c) {
    {
        ref bytes = ref::steal(PyUnicode_EncodeFSDefault(c.path.get()));
        if (!bytes) return {};
        const char* path = PyBytes_AS_STRING(bytes.get());
        bool ok = guarded(
            [&] { return c.bare ? library_check{}.check_bare(path) : library_check{}.check(path); },
            false);
        if (!ok) return {};
    }
    ref lib = ref::steal(PyObject_CallMethodOneArg(cdll, load_name, c.path.get()));
    if (lib || !PyErr_ExceptionMatches(PyExc_OSError)) return lib;
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    ref type_ref = ref::steal(type), cause = ref::steal(value), tb_ref = ref::steal(tb);
    ref text = ref::steal(PyObject_Str(cause.get()));
    if (!text) return {};
    // The loader names the file it failed on: another than ours is one that
    // ours needs.
    int ours = c.bare ? 0 : PyUnicode_Tailmatch(text.get(), c.path.get(), 0, PY_SSIZE_T_MAX, -1);
    if (ours < 0) return {};
    if (ours) {
        PyErr_Restore(type_ref.release(), cause.release(), tb_ref.release());
        return {};
    }
    if (!c.bare)
        PyErr_Format(PyExc_OSError, "%U needs a library that could not be loaded: %U",
                     c.path.get(), text.get());
    else if (c.looked_in.get() == Py_None)
        PyErr_Format(PyExc_OSError,
                     "%s: no current directory, and the loader's own search did not find it: %U",
                     s.dll_name, text.get());
    else
        PyErr_Format(PyExc_OSError,
                     "%s: not in %U, and the loader's own search did not find it: %U",
                     s.dll_name, c.looked_in.get(), text.get());
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    PyException_SetCause(value, cause.release());
    PyErr_Restore(type, value, tb);
    return {};
}

// Free one load of `lib` through the module's `_ctypes` (FreeLibrary where
// it exists, dlclose here). Only a ctypes library object is freed: the handle
// of anything else could be any number, and the loader trusts it.
bool release(binding_spec& s, PyObject* lib, PyObject* handle) {
    int is_lib = PyObject_IsInstance(lib, s.cdll_type);
    if (is_lib < 0) return false;
    if (!is_lib) {
        PyErr_Format(PyExc_TypeError, "%s: lib is not a library loaded through ctypes (got %.200s)",
                     s.dll_name, Py_TYPE(lib)->tp_name);
        return false;
    }
    ref ctypes_c = ref::steal(PyObject_GetAttrString(s.module, "_ctypes"));
    if (!ctypes_c) return false;
    ref free_fn = ref::steal(PyObject_GetAttrString(ctypes_c.get(), "FreeLibrary"));
    if (!free_fn && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        free_fn = ref::steal(PyObject_GetAttrString(ctypes_c.get(), "dlclose"));
    }
    if (!free_fn) return false;
    return bool(ref::steal(PyObject_CallOneArg(free_fn.get(), handle)));
}

bool release(binding_spec& s, PyObject* lib) {
    ref handle = ref::steal(PyObject_GetAttrString(lib, "_handle"));
    return handle && release(s, lib, handle.get());
}

// Release a load that nothing can reach any more, keeping a pending error.
// Anything but a ctypes library object is only dropped.
void release_quietly(binding_spec& s, PyObject* lib) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    if (PyObject_IsInstance(lib, s.cdll_type) != 1 || !release(s, lib)) PyErr_Clear();
    PyErr_Restore(type, value, tb);
}

// The native address held by `fn`, which must be a ctypes foreign function
// whose cell is where `ctypes.addressof` says: a stand-in `ctypes` (a mock,
// say) can hand back any object or number, and only a real cell is read.
bool function_address(binding_spec& s, PyObject* name, PyObject* fn, PyObject* addressof,
                      void*& out) {
    if (!PyObject_TypeCheck(fn, reinterpret_cast<PyTypeObject*>(s.funcptr_type))) {
        PyErr_Format(PyExc_TypeError, "%s export %U is not a foreign function (got %.200s)",
                     s.dll_name, name, Py_TYPE(fn)->tp_name);
        return false;
    }
    ref addr = ref::steal(PyObject_CallOneArg(addressof, fn));
    if (!addr) return false;
    void* cell = PyLong_AsVoidPtr(addr.get());
    if (!cell && PyErr_Occurred()) return false;
    Py_buffer view;
    if (PyObject_GetBuffer(fn, &view, PyBUF_SIMPLE) < 0) return false;
    bool ok = view.buf == cell && view.len >= static_cast<Py_ssize_t>(sizeof(void*));
    if (ok) std::memcpy(&out, view.buf, sizeof out);
    PyBuffer_Release(&view);
    if (!ok) {
        PyErr_Format(PyExc_ValueError,
                     "%s export %U: ctypes.addressof did not give its function's cell",
                     s.dll_name, name);
        return false;
    }
    if (!out) {
        PyErr_Format(PyExc_ValueError, "%s export %U has a null address", s.dll_name, name);
        return false;
    }
    return true;
}

// Free `lib`, let go by its binding: now, unless a resolution still looks
// its symbols up, which then frees it when it ends. `failing`: an error is
// pending, which a failed release must not replace.
bool free_load(binding_spec& s, PyObject* lib, bool failing) {
    if (binding_resolution* r = resolving(s, lib)) {
        r->release = true;
        return true;
    }
    if (failing) {
        release_quietly(s, lib);
        return true;
    }
    // Anything but a ctypes library object is only dropped.
    int is_lib = PyObject_IsInstance(lib, s.cdll_type);
    return is_lib == 0 || (is_lib > 0 && release(s, lib));
}

// A resolution that was to free its library ends (it is unlinked already).
bool end_resolution(binding_resolution& r, bool failing) {
    return free_load(r.s, r.lib.get(), failing);
}

// Look every export up and store its address, stopping before the first
// store after which the binding no longer holds the library being resolved.
bool resolve_exports(binding_resolution& here) {
    binding_spec& s = here.s;
    PyObject* self = here.self;
    PyObject* lib = here.lib.get();
    ref ctypes = ref::steal(PyObject_GetAttrString(s.module, "ctypes"));
    if (!ctypes) return false;
    ref addressof = ref::steal(PyObject_GetAttrString(ctypes.get(), "addressof"));
    if (!addressof) return false;
    // A ctypes library is read by item, which makes a new function object
    // each time: its attribute lookup caches by setting attributes, which
    // threads resolving at once corrupt on some interpreters. Anything else
    // is read as attributes are.
    int by_item = PyObject_IsInstance(lib, s.cdll_type);
    if (by_item < 0) return false;
    for (size_t k = 0; k < s.count; ++k) {
        ref fn = ref::steal(by_item ? PyObject_GetItem(lib, s.export_names[k])
                                    : PyObject_GetAttr(lib, s.export_names[k]));
        if (!fn) return false;
        void* address;
        if (!function_address(s, s.export_names[k], fn.get(), addressof.get(), address))
            return false;
        if (here.stopped || obj(self)->lib != lib) {
            PyErr_Format(PyExc_RuntimeError, "%s was %s while it was being loaded", s.dll_name,
                         here.shut_down ? "shut down" : "loaded again");
            return false;
        }
        s.exports[k].store(self, address);
    }
    return true;
}

}  // namespace

bool binding_loaded(const void* fp, const char* dll_name) {
    if (fp) return true;
    PyErr_Format(PyExc_RuntimeError, "%s is not loaded: initialise its service first", dll_name);
    return false;
}

PyObject* swap_library_folder(PyObject* folder) {
    if (folder != Py_None && !PyUnicode_Check(folder)) {
        PyErr_Format(PyExc_TypeError, "the library folder must be a str or None, not %.200s",
                     Py_TYPE(folder)->tp_name);
        return nullptr;
    }
    PyObject* key = folder_key();
    PyObject* dict = key ? PyThreadState_GetDict() : nullptr;
    if (!dict) {
        if (key) PyErr_SetString(PyExc_RuntimeError, "this thread has no state to keep a folder in");
        return nullptr;
    }
    PyObject* old = PyDict_GetItemWithError(dict, key);
    if (!old && PyErr_Occurred()) return nullptr;
    ref replaced = ref::borrow(old ? old : Py_None);
    int r = folder == Py_None ? (old ? PyDict_DelItem(dict, key) : 0)
                              : PyDict_SetItem(dict, key, folder);
    return r < 0 ? nullptr : replaced.release();
}

PyObject* binding_new(binding_spec& s, PyTypeObject* t) {
    PyObject* self = t->tp_alloc(t, 0);
    if (!self) return nullptr;
    obj(self)->vtab = s.table;
    obj(self)->lib = Py_NewRef(Py_None);
    return self;
}

PyObject* binding_initialize(binding_spec& s, PyObject* self) {
    ref ctypes = ref::steal(PyObject_GetAttrString(s.module, "ctypes"));
    if (!ctypes) return nullptr;
    ref cdll = ref::steal(PyObject_GetAttrString(ctypes.get(), "cdll"));
    if (!cdll) return nullptr;
    library_choice choice;
    if (!library_path(s, self, choice)) return nullptr;
    ref lib = load_library(s, cdll.get(), choice);
    if (!lib) return nullptr;

    // A library still held from an earlier load is ours to free once the new
    // load holds the file (the same file then stays mapped); its addresses go
    // first, so that no pointer outlives it.
    ref old;
    if (holds(s, self, obj(self)->lib)) {
        old = ref::borrow(obj(self)->lib);
        let_go(s, self, false);
    }
    assign_field(obj(self)->lib, lib.get());

    bool stopped, shut_down;
    ref r;
    {
        held_resolution load(s, self, lib.get());
        auto* table = static_cast<binding_table*>(obj(self)->vtab);
        r = ref::steal(table->_initialize_function_pointers(self, 0));
        stopped = load->stopped;
        shut_down = load->shut_down;
        // Nothing resolved: deinitialize could never free this load (it
        // would look freed already), so it is freed now.
        if (!stopped && !any_pointer(s, self)) load->release = true;
        load->unlink();
        if (load->release && !end_resolution(*load.r, !r || stopped)) r = {};
    }
    if (old && !free_load(s, old.get(), !r || stopped)) r = {};
    if (stopped && r) {
        PyErr_Format(PyExc_RuntimeError, "%s was %s while it was being loaded", s.dll_name,
                     shut_down ? "shut down" : "loaded again");
        return nullptr;
    }
    if (!r) return nullptr;
    Py_RETURN_NONE;
}

PyObject* binding_resolve(binding_spec& s, PyObject* self) {
    PyObject* lib = obj(self)->lib;
    if (is_freed(s, self)) {
        // Resolving against a released library would store addresses that
        // must never be called.
        PyErr_Format(PyExc_AttributeError, "%s has been freed; call initialize() first",
                     s.dll_name);
        return nullptr;
    }
    held_resolution here(s, self, lib);
    bool ok = resolve_exports(*here.r);
    here->unlink();
    if (here->release && !end_resolution(*here.r, !ok)) ok = false;
    if (!ok) return nullptr;
    Py_RETURN_NONE;
}

PyObject* binding_deinitialize(binding_spec& s, PyObject* self) {
    for (;;) {
        ref lib = ref::borrow(obj(self)->lib);
        ref handle = ref::steal(PyObject_GetAttrString(lib.get(), "_handle"));
        if (!handle) return nullptr;
        // The lookup may have run code that loaded or freed the library.
        if (obj(self)->lib != lib.get()) continue;
        if (!holds(s, self, lib.get())) Py_RETURN_NONE;
        // The addresses die with the library: null them so nothing calls them.
        let_go(s, self, true);
        if (binding_resolution* r = resolving(s, lib.get())) {
            r->release = true;  // still looking symbols up: freed when it ends
            Py_RETURN_NONE;
        }
        if (!release(s, lib.get(), handle.get())) return nullptr;
        Py_RETURN_NONE;
    }
}

int binding_exec(binding_spec& s, PyObject* module, PyMethodDef* methods, newfunc tp_new,
                 destructor dealloc, traverseproc traverse, inquiry clear) {
    s.module = module;
    if (!load_name && !(load_name = intern("LoadLibrary"))) return -1;
    ref ctypes = import_module("ctypes", module, "ctypes");
    if (!ctypes) return -1;  // (the next import must not run with its error set)
    ref ctypes_c = import_module("_ctypes", module, "_ctypes");
    if (!ctypes_c) return -1;
    // Kept for the life of the process, as the class is.
    Py_XSETREF(s.cdll_type, PyObject_GetAttrString(ctypes.get(), "CDLL"));
    Py_XSETREF(s.funcptr_type, PyObject_GetAttrString(ctypes_c.get(), "CFuncPtr"));
    if (!s.cdll_type || !s.funcptr_type) return -1;
    if (!PyType_Check(s.funcptr_type) || !PyType_Check(s.cdll_type)) {
        PyErr_SetString(PyExc_TypeError, "ctypes.CDLL and _ctypes.CFuncPtr must be classes");
        return -1;
    }
    if (!s.export_names && !(s.export_names = new (std::nothrow) PyObject*[s.count]())) {
        PyErr_NoMemory();
        return -1;
    }
    for (size_t k = 0; k < s.count; ++k)
        if (!s.export_names[k] && !(s.export_names[k] = intern(s.exports[k].name))) return -1;
    std::string message;
    const char* qualname = nullptr;
    bool named = guarded(
        [&] {
            qualname = kept_text(std::string(s.module_name) + "." + s.name);
            std::vector<std::string> fields;
            for (size_t k = 0; k < s.count; ++k)
                fields.push_back(std::string("self.fp_") + s.exports[k].name);
            std::sort(fields.begin(), fields.end());
            for (auto& f : fields) message += (message.empty() ? "" : ",") + f;
            message += " cannot be converted to a Python object for pickling";
            return qualname != nullptr;
        },
        false);
    if (!named) return -1;
    return define_class(module, s.type,
                        {.name = qualname,
                         .size = s.basicsize,
                         .new_ = tp_new,
                         .dealloc = dealloc,
                         .traverse = traverse,
                         .clear = clear,
                         .methods = methods,
                         .table = s.table,
                         .describe = s.describe,
                         .refuse_pickling = message.c_str(),
                         .text_signature = any_arguments});
}

}  // namespace vorn
