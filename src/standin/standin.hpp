// Shared helpers of the stand-in libraries.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include "vorn/runtime/kinds.hpp"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// Every export must have exactly the type its table gives.
#define STANDIN_CHECK_EXPORT(C, name, sig) \
    static_assert(std::is_same_v<decltype(::name), sig>, "export " #name " differs from its table");

namespace standin {

// Copy text into a fixed-width native field: written in full, blank-padded,
// never more than `width` bytes.
inline void put_text(char* out, size_t width, const char* text) {
    size_t n = text ? strnlen(text, width) : 0;
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', width - n);
}

// Read caller text with a bound; the result is always terminated.
template <size_t N>
inline void get_text(char (&out)[N], const char* in) {
    size_t n = in ? strnlen(in, N - 1) : 0;
    if (n) std::memcpy(out, in, n);
    out[n] = '\0';
}

// The last call of any export, kept so tests can prove that every argument
// arrives with its class intact. Internal to each stand-in (this header is
// included by exactly one source file per library).
struct call_record {
    char name[64];        // the export's name, NUL-terminated
    int32_t count;        // number of arguments
    char kinds[32];       // per argument, its kind's struct letter (vorn/runtime/kinds.hpp):
                          // 'q' int64/pointer, 'i' int32, 'c' char, 'd' double
    int64_t ints[32];     // the value of every 'q', 'i' and 'c' argument
    double reals[32];     // the value of every 'd' argument
};

namespace {
call_record last_call;

template <class A> void record_arg(int k, A a) {
    constexpr vorn::value_kind kind = vorn::kind_of<A>();
    static_assert(kind == vorn::value_kind::i64 || kind == vorn::value_kind::i32 ||
                      kind == vorn::value_kind::chr || kind == vorn::value_kind::f64 ||
                      std::is_pointer_v<A>,
                  "not an argument class");
    last_call.kinds[k] = vorn::struct_letter(kind);
    if constexpr (std::is_pointer_v<A>)
        last_call.ints[k] = reinterpret_cast<intptr_t>(a);
    else if constexpr (kind == vorn::value_kind::chr)
        last_call.ints[k] = static_cast<unsigned char>(a);
    else if constexpr (kind == vorn::value_kind::f64)
        last_call.reals[k] = a;
    else
        last_call.ints[k] = a;
}

// Record a call; every export does this first, before it looks at anything.
// Cheap enough not to weigh on the package's own call timings: the name is
// copied with its terminator at a size known when compiling, and only the
// argument entries in use are written (readers stop at `count`).
template <size_t N, class... A> void record(const char (&name)[N], A... a) {
    static_assert(sizeof...(A) <= 32 && N <= sizeof last_call.name);
    std::memcpy(last_call.name, name, N);
    last_call.count = sizeof...(A);
    [[maybe_unused]] int k = 0;
    (record_arg(k++, a), ...);
}
}  // namespace

}  // namespace standin

#define STANDIN_RECORD(...) standin::record(__func__ __VA_OPT__(, ) __VA_ARGS__)

// Standin_LastCall(): the record of the last export call of this library.
STANDIN_EXPORT const standin::call_record* Standin_LastCall() { return &standin::last_call; }

// Set by every stand-in: DllMain keeps the last error and info messages.
STANDIN_EXPORT void Standin_SetLastErrMsg(const char* msg);
STANDIN_EXPORT void Standin_SetLastInfoMsg(const char* msg);
// The handle DllMainInit hands out; other libraries' inits accept only it.
STANDIN_EXPORT int64_t Standin_RootHandle();

namespace standin {

// Sets the last error to "<who>: <what>".
inline void report(const char* who, const char* what) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s: %s", who, what);
    Standin_SetLastErrMsg(msg);
}

// `...Init(apPtr)` of every library but DllMain accepts only the root handle.
inline int32_t check_root(const char* library, int64_t apPtr) {
    if (apPtr == Standin_RootHandle()) return 0;
    report(library, "invalid DllMain handle");
    return 1;
}

// An export whose working this stand-in does not model: says so through the
// last error and returns a failure status, never a made-up success.
inline int32_t unsupported(const char* name) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s is not modelled by this stand-in", name);
    Standin_SetLastErrMsg(msg);
    return 1;
}

// The parts of an export's type as its table gives it, `R(A...)`.
template <class Sig> struct export_type;
template <class R, class... A> struct export_type<R(A...)> {
    using result = R;
    using params = std::tuple<A...>;

    // The body of such an export that this stand-in does not model, called
    // as not_modelled(__func__)(args...): it records the call and, where the
    // export has a status to report, says so through the last error and fails
    // (1 for an int32 status, 0 for a number or a handle). A void export has
    // nothing to report.
    template <size_t N> static auto not_modelled(const char (&name)[N]) {
        return [&name](A... a) -> R {
            record(name, a...);
            if constexpr (std::is_same_v<R, int32_t>) {
                return unsupported(name);
            } else if constexpr (!std::is_void_v<R>) {
                unsupported(name);
                return R{};
            }
        };
    }
};

template <class Sig> using result_of = typename export_type<Sig>::result;
template <class Sig, size_t I> using param_of = std::tuple_element_t<I, typename export_type<Sig>::params>;

// What the handler of STANDIN_CATCH does with the exception in flight.
inline void caught(const char* who) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        report(who, "out of memory");
    } catch (...) {
        report(who, "internal error");
    }
}

template <class R> R caught(const char* who, R failed) noexcept {
    caught(who);
    return failed;
}

// ---- files ---------------------------------------------------------------
//
// Loads and saves of every stand-in go through here: a file loads whole or
// not at all, a save writes everything or leaves the file as it was, nothing
// waits on a FIFO (callers hold the interpreter lock), and every failure
// names the file and the system's reason.

// Sets the last error to "<who>: <head><path><tail>", followed by ": " and
// the reason: `why`, or the system's text for `err` when `why` is null (none
// when both are unset). A path too long for the 128 characters of the message
// is shortened in its middle ("..."), so that its file name and the reason
// still show. Returns 1.
inline int32_t file_error(const char* who, const char* head, const char* path, const char* tail,
                          int err = 0, const char* why = nullptr) {
    char text[64];
    if (!why && err) why = strerror_r(err, text, sizeof text);
    char rest[192];  // what follows the path
    std::snprintf(rest, sizeof rest, "%s%s%s", tail, why ? ": " : "", why ? why : "");
    constexpr size_t room = 128;  // what GetLastErrMsg hands out
    const size_t fixed = std::strlen(who) + 2 + std::strlen(head) + std::strlen(rest);
    const size_t n = std::strlen(path);
    char msg[room + 1];
    if (fixed + n <= room || fixed + 3 + 8 > room) {
        std::snprintf(msg, sizeof msg, "%s: %s%s%s", who, head, path, rest);
    } else {
        const size_t keep = room - fixed - 3, front = keep / 4;
        std::snprintf(msg, sizeof msg, "%s: %s%.*s...%s%s", who, head, static_cast<int>(front),
                      path, path + n - (keep - front), rest);
    }
    Standin_SetLastErrMsg(msg);
    return 1;
}

// Opens `path` to write (O_WRONLY and `flags`) without waiting for a FIFO's
// reader: with none, it fails at once (ENXIO). Writes then wait as usual.
// A descriptor, or -1 with errno set.
inline int open_for_writing(const char* path, int flags) {
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0) return -1;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Writes all `n` bytes; false with errno set when the system takes no more.
// A signal that comes while a write waits (on a FIFO whose reader does not
// read, say) ends it with EINTR, as it ended a stdio write: Ctrl-C can stop a
// save that would otherwise wait for ever.
inline bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, data, n);
        if (k < 0) return false;
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Where `path` leads through the symbolic links of its last component: the
// file that a save replaces (or makes) there, so that every link keeps
// pointing where it did. False with errno set when a link cannot be read or
// they go round (ELOOP); a name that leads nowhere yet is a file to make.
inline bool follow_links(const std::string& path, std::string& out) {
    out = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(out.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        char link[4096];
        const ssize_t n = ::readlink(out.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (n == 0 || static_cast<size_t>(n) == sizeof link) {
            errno = n ? ENAMETOOLONG : ENOENT;
            return false;
        }
        const size_t slash = out.rfind('/');
        if (link[0] == '/' || slash == std::string::npos)
            out.assign(link, static_cast<size_t>(n));
        else
            out.replace(slash + 1, std::string::npos, link, static_cast<size_t>(n));
    }
    errno = ELOOP;
    return false;
}

// Saves a file for an export, appending to it or replacing it, so that a
// save that fails (a full disk, a write error, a failing close) leaves an
// existing file byte for byte as it was and reports why:
// - replacing a regular file, or making a new one, writes a new file beside
//   it (through links: beside the file they lead to) with the old one's
//   permissions and owner, and renames it over the old one once it is
//   written and on the disk;
// - appending to a regular file cuts it back to its old length on failure;
// - what is no regular file (a device, a FIFO with a reader) is written as
//   it stands; a FIFO without a reader fails at once.
// Usage: construct, write() or print() the content, then return finish():
// 0, or 1 with the last error "<who>: cannot open <name> for writing: <why>"
// or "<who>: cannot write <name>: <why>". After a failure nothing more is
// written; a saver left unfinished leaves the file as it was.
class file_saver {
public:
    file_saver(const char* who, const char* name, bool append) : who_(who) {
        get_text(name_, name);
        start(append);
    }
    ~file_saver() { abandon(); }
    file_saver(const file_saver&) = delete;
    file_saver& operator=(const file_saver&) = delete;

    void write(const char* data, size_t n) {
        if (failed_) return;
        if (!buffer_) buffer_.reset(new char[buffer_size]);
        while (n > 0) {
            if (used_ == buffer_size && !flush()) return;
            const size_t k = n < buffer_size - used_ ? n : buffer_size - used_;
            std::memcpy(buffer_.get() + used_, data, k);
            used_ += k;
            data += k;
            n -= k;
        }
    }
    void write(const std::string& text) { write(text.data(), text.size()); }

    // Text as std::printf writes it.
    __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
        char line[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n < 0) return fail(stage::writing, errno);
        if (static_cast<size_t>(n) < sizeof line) return write(line, static_cast<size_t>(n));
        std::string text(static_cast<size_t>(n), '\0');
        va_start(args, format);
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        write(text);
    }

    int32_t finish() {
        // On the disk before it replaces anything: a write the system had
        // taken may fail only now.
        if (flush() && route_ != route::in_place && ::fsync(fd_) != 0) fail(stage::writing, errno);
        if (!failed_) {
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) fail(stage::writing, errno);
        }
        if (!failed_ && route_ == route::replace && ::rename(temp_.c_str(), target_.c_str()) != 0)
            fail(stage::writing, errno);
        if (failed_) {
            abandon();
            return stage_ == stage::opening
                       ? file_error(who_, "cannot open ", name_, " for writing", err_, why_)
                       : file_error(who_, "cannot write ", name_, "", err_, why_);
        }
        temp_.clear();
        return 0;
    }

private:
    enum class route { none, replace, append, in_place };
    enum class stage { opening, writing };
    static constexpr size_t buffer_size = 1 << 16;

    // Opens the file (without waiting for a FIFO's reader) and chooses the
    // route of the save.
    void start(bool append) {
        fd_ = open_for_writing(name_, append ? O_APPEND : 0);
        if (fd_ < 0) {
            if (errno != ENOENT || !follow_links(name_, target_))
                return fail(stage::opening, errno);
            return write_beside(nullptr);
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) return fail(stage::opening, errno);
        if (!S_ISREG(st.st_mode)) {
            route_ = route::in_place;
        } else if (append) {
            route_ = route::append;
            old_size_ = st.st_size;
        } else {
            // Opened to be refused as before (permissions, a busy file); the
            // content goes to a new file.
            struct stat there;
            if (!follow_links(name_, target_)) return fail(stage::opening, errno);
            if (::stat(target_.c_str(), &there) != 0 || there.st_dev != st.st_dev ||
                there.st_ino != st.st_ino)
                return fail(stage::opening, 0, "it moved while it was opened");
            ::close(fd_);
            fd_ = -1;
            write_beside(&st);
        }
    }

    // A new file to write in the folder of target_, renamed over it at the
    // end; with the mode and owner of the file it replaces, if any.
    void write_beside(const struct stat* old) {
        const size_t slash = target_.rfind('/');
        const size_t at = slash == std::string::npos ? 0 : slash + 1;
        if (at == target_.size()) return fail(stage::opening, EISDIR);
        // A name another save (another thread's, or one cut short) holds is
        // passed over.
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%x.%x", static_cast<unsigned>(::getpid()),
                          attempt);
            // ".<name>.<suffix>": hidden, and within the 255 bytes of a folder entry.
            temp_.assign(target_, 0, at).append(".").append(target_, at, 200).append(suffix);
            fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        if (fd_ < 0) {
            temp_.clear();
            return fail(stage::opening, errno);
        }
        route_ = route::replace;
        if (old) {
            if (::fchown(fd_, old->st_uid, old->st_gid) != 0) {
                // Giving a file to another owner is for the privileged; the
                // mode is kept all the same.
            }
            if (::fchmod(fd_, old->st_mode & 07777) != 0) fail(stage::opening, errno);
        }
    }

    bool flush() {
        if (failed_) return false;
        if (used_ > 0 && !write_all(fd_, buffer_.get(), used_)) {
            fail(stage::writing, errno);
            return false;
        }
        used_ = 0;
        return true;
    }

    // Records the first failure, the one reported.
    void fail(stage at, int err, const char* why = nullptr) {
        if (failed_) return;
        failed_ = true;
        stage_ = at;
        err_ = err;
        why_ = why;
    }

    // Drops what an unfinished save wrote: the new file, or what was appended.
    void abandon() {
        if (fd_ >= 0 && route_ == route::append && ::ftruncate(fd_, old_size_) != 0) {
            // Nothing more to be done for the file; the first failure is reported.
        }
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    const char* who_;
    char name_[513];      // the name as given (a 512-character field)
    std::string target_;  // where it leads through links: the file replaced or made
    std::string temp_;    // the new file while it is written
    int fd_ = -1;
    route route_ = route::none;
    off_t old_size_ = 0;  // of the file appended to
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
    stage stage_ = stage::opening;
    int err_ = 0;
    const char* why_ = nullptr;
};

// Reads a text file line by line for a loader. A file loads whole or not at
// all, so anything that would make it read as other than it is stops the
// reading with an error: the file does not open, it is not a regular file
// (a directory, a FIFO, a socket or a device: refused before a byte is read,
// and opened without waiting for a FIFO's writer), a read fails, the file
// ends before the size it had when it was opened (it was cut meanwhile), a
// line holds a NUL byte, or a line is longer than `max_line` characters (it
// would otherwise read as two). A file that grows while it is read is read
// to the size it had when it was opened (files that report no size, as
// /proc's do, to their end). A line comes without its "\n" or "\r\n".
class line_reader {
public:
    line_reader(const char* name, size_t max_line) : max_(max_line) {
        get_text(path_, name);  // the name is a 512-character field
        fd_ = ::open(path_, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            err_ = errno;
            problem_ = fault::open;
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            err_ = errno;
            problem_ = fault::read;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            err_ = S_ISDIR(st.st_mode) ? EISDIR : 0;  // else: "not a regular file"
            problem_ = fault::read;
            return;
        }
        if (st.st_size > 0) {
            left_ = static_cast<unsigned long long>(st.st_size);
            sized_ = true;
        }
    }
    ~line_reader() {
        if (fd_ >= 0) ::close(fd_);
    }
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // The next line into `line`; false at the end of the file or at an error.
    bool next(std::string& line) {
        line.clear();
        if (problem_ != fault::none) return false;
        bool started = false;
        for (;;) {
            if (pos_ == len_ && !fill()) {
                if (problem_ != fault::none || !started) return false;
                break;  // the last line, without its end
            }
            if (!started) ++number_;
            started = true;
            const char* p = chunk_.get() + pos_;
            const size_t avail = len_ - pos_;
            const char* end = static_cast<const char*>(std::memchr(p, '\n', avail));
            const size_t n = end ? static_cast<size_t>(end - p) : avail;
            if (std::memchr(p, '\0', n)) return stop(fault::nul);
            if (line.size() + n > max_ + 1) return stop(fault::too_long);  // + 1: a '\r'
            line.append(p, n);
            pos_ += end ? n + 1 : n;
            if (end) break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.size() <= max_ || stop(fault::too_long);
    }

    // True when reading stopped early: the file is not to be loaded.
    bool failed() const { return problem_ != fault::none; }
    // The number of the line `next` returned last.
    long long line_number() const { return number_; }

    // After a failure: sets the last error to "<who>: ...", naming the file
    // and the system's reason when it cannot be read, or naming `what` ("the
    // observation file") and the line for a bad line. Returns 1.
    int32_t report(const char* who, const char* what) const {
        char msg[128];
        switch (problem_) {
            case fault::open: return file_error(who, "cannot open ", path_, "", err_);
            case fault::read:
                return file_error(who, "cannot read ", path_, "", err_,
                                  err_ ? nullptr : "not a regular file");
            case fault::changed: return file_error(who, "", path_, " changed while it was read");
            case fault::nul:
                std::snprintf(msg, sizeof msg, "%s: line %lld of %s holds a NUL byte", who,
                              number_, what);
                break;
            default:
                std::snprintf(msg, sizeof msg, "%s: line %lld of %s is longer than %zu characters",
                              who, number_, what, max_);
        }
        Standin_SetLastErrMsg(msg);
        return 1;
    }

private:
    enum class fault { none, open, read, changed, nul, too_long };
    static constexpr size_t chunk_size = 1 << 16;

    // The next chunk of the file; false at its end or at an error.
    bool fill() {
        if (at_end_) return false;
        if (!chunk_) chunk_.reset(new char[chunk_size]);
        for (;;) {
            const size_t want = left_ < chunk_size ? static_cast<size_t>(left_) : chunk_size;
            const ssize_t n = want ? ::read(fd_, chunk_.get(), want) : 0;
            if (n > 0) {
                pos_ = 0;
                len_ = static_cast<size_t>(n);
                left_ -= static_cast<unsigned long long>(n);
                return true;
            }
            if (n == 0) {
                if (sized_ && left_ > 0) return stop(fault::changed);  // cut while read
                at_end_ = true;
                return false;
            }
            if (errno != EINTR) {
                err_ = errno;
                return stop(fault::read);
            }
        }
    }

    bool stop(fault why) {
        problem_ = why;
        return false;
    }

    char path_[513];
    int fd_ = -1;
    size_t max_;
    std::unique_ptr<char[]> chunk_;
    size_t pos_ = 0, len_ = 0;
    unsigned long long left_ = ~0ull;  // bytes still to read: the size at opening, if any
    bool sized_ = false;
    long long number_ = 0;
    bool at_end_ = false;
    fault problem_ = fault::none;
    int err_ = 0;  // the system's reason for an open or read fault
};

}  // namespace standin

// Closes the body of an export that allocates, as a function-try-block
//   STANDIN_EXPORT int32_t ObsLoadFile(const char* obsFile) try { ... } STANDIN_CATCH("Obs", 1)
// An exception (running out of memory, in practice) must never unwind into a
// C caller: it becomes the export's failure result (none for a void export)
// and the last error "<who>: out of memory". Forced unwinding (a thread being
// ended, told by having no exception_ptr) goes on through.
#define STANDIN_CATCH(who, ...)                                     \
    catch (...) {                                                   \
        if (!std::current_exception()) throw;                       \
        return standin::caught(who __VA_OPT__(, ) __VA_ARGS__);     \
    }

// `<Prefix>Init(apPtr)` and `<Prefix>GetInfo(infoStr)` of library `Lib`, whose
// exports carry its name unless another prefix is given:
//   STANDIN_INIT_AND_INFO(Tle)            TleInit, TleGetInfo
//   STANDIN_INIT_AND_INFO(EnvConst, Env)  EnvInit, EnvGetInfo
// The init accepts only the root library's handle; the information text
// names the library.
#define STANDIN_INIT_AND_INFO(Lib, ...) \
    STANDIN_INIT(Lib __VA_OPT__(, ) __VA_ARGS__) STANDIN_GET_INFO(Lib __VA_OPT__(, ) __VA_ARGS__)

#define STANDIN_INIT(Lib, ...) STANDIN_INIT_(Lib, __VA_ARGS__ __VA_OPT__(, ) Lib)
#define STANDIN_INIT_(Lib, Prefix, ...)                 \
    STANDIN_EXPORT int32_t Prefix##Init(int64_t apPtr) { \
        STANDIN_RECORD(apPtr);                           \
        return standin::check_root(#Lib, apPtr);         \
    }

#define STANDIN_GET_INFO(Lib, ...) STANDIN_GET_INFO_(Lib, __VA_ARGS__ __VA_OPT__(, ) Lib)
#define STANDIN_GET_INFO_(Lib, Prefix, ...)                                                  \
    STANDIN_EXPORT void Prefix##GetInfo(char* infoStr) {                                     \
        STANDIN_RECORD(infoStr);                                                             \
        standin::put_text(infoStr, 128, "Vorn stand-in " #Lib " - Version: 1.0 - Linux x86-64"); \
    }

// The exports of a library that its stand-in does not model, written from
// its table. The stand-in writes the exports it models and marks each:
//   #define STANDIN_MODELLED_AofInit STANDIN_MODELLED
// then ends with STANDIN_EXPORTS(VORN_EXPORTS_Aof): a marked export is
// checked to have its table's type; every other export of the table gets the
// body export_type::not_modelled gives, with the table's signature. So a new
// export of a table needs no line here, while a mark without a body (it is
// not declared) or a body without a mark (it meets the written one) fails the
// build. A stand-in that models every export of its table checks them all
// with VORN_EXPORTS_<Lib>(STANDIN_CHECK_EXPORT, _).
#define STANDIN_MODELLED ~, 1
#define STANDIN_EXPORTS(TABLE) TABLE(STANDIN_EXPORT_OF, _)

#define STANDIN_CAT(a, b) STANDIN_CAT_(a, b)
#define STANDIN_CAT_(a, b) a##b
#define STANDIN_SECOND(...) STANDIN_SECOND_(__VA_ARGS__)
#define STANDIN_SECOND_(a, b, ...) b
// 1 for a marked export (its mark expands to "~, 1"), else 0.
#define STANDIN_IS_MODELLED(name) STANDIN_SECOND(STANDIN_MODELLED_##name, 0, ~)
#define STANDIN_EXPORT_OF(C, name, sig) \
    STANDIN_CAT(STANDIN_EXPORT_MODELLED_, STANDIN_IS_MODELLED(name))(C, name, sig)
#define STANDIN_EXPORT_MODELLED_1 STANDIN_CHECK_EXPORT
#define STANDIN_EXPORT_MODELLED_0(C, name, sig)                                               \
    STANDIN_EXPORT standin::result_of<sig> name(STANDIN_FOR_PARAMS(STANDIN_PARAM, sig)) {      \
        return standin::export_type<sig>::not_modelled(__func__)(                              \
            STANDIN_FOR_PARAMS(STANDIN_ARG, sig));                                             \
    }

// The parameters of a table signature `R(...)`, one item M(sig, k) each, named
// a0, a1, ... by position. Their count comes from pasting the signature onto
// STANDIN_ARITY_: `int32_t(int64_t apPtr)` becomes STANDIN_ARITY_int32_t(int64_t
// apPtr), one macro per result type the tables use.
#define STANDIN_FOR_PARAMS(M, sig) STANDIN_CAT(STANDIN_EACH_, STANDIN_ARITY_##sig)(M, sig)
#define STANDIN_PARAM(sig, k) standin::param_of<sig, k> a##k
#define STANDIN_ARG(sig, k) a##k
#define STANDIN_ARITY_void(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_int32_t(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_int64_t(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_double(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_char(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_COUNT(...)                                                                   \
    STANDIN_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, \
                   20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define STANDIN_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                       _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30,  \
                       _31, _32, n, ...)                                                      \
    n
// Up to the 32 arguments a call record holds.
#define STANDIN_EACH_0(M, s)
#define STANDIN_EACH_1(M, s) M(s, 0)
#define STANDIN_EACH_2(M, s) STANDIN_EACH_1(M, s), M(s, 1)
#define STANDIN_EACH_3(M, s) STANDIN_EACH_2(M, s), M(s, 2)
#define STANDIN_EACH_4(M, s) STANDIN_EACH_3(M, s), M(s, 3)
#define STANDIN_EACH_5(M, s) STANDIN_EACH_4(M, s), M(s, 4)
#define STANDIN_EACH_6(M, s) STANDIN_EACH_5(M, s), M(s, 5)
#define STANDIN_EACH_7(M, s) STANDIN_EACH_6(M, s), M(s, 6)
#define STANDIN_EACH_8(M, s) STANDIN_EACH_7(M, s), M(s, 7)
#define STANDIN_EACH_9(M, s) STANDIN_EACH_8(M, s), M(s, 8)
#define STANDIN_EACH_10(M, s) STANDIN_EACH_9(M, s), M(s, 9)
#define STANDIN_EACH_11(M, s) STANDIN_EACH_10(M, s), M(s, 10)
#define STANDIN_EACH_12(M, s) STANDIN_EACH_11(M, s), M(s, 11)
#define STANDIN_EACH_13(M, s) STANDIN_EACH_12(M, s), M(s, 12)
#define STANDIN_EACH_14(M, s) STANDIN_EACH_13(M, s), M(s, 13)
#define STANDIN_EACH_15(M, s) STANDIN_EACH_14(M, s), M(s, 14)
#define STANDIN_EACH_16(M, s) STANDIN_EACH_15(M, s), M(s, 15)
#define STANDIN_EACH_17(M, s) STANDIN_EACH_16(M, s), M(s, 16)
#define STANDIN_EACH_18(M, s) STANDIN_EACH_17(M, s), M(s, 17)
#define STANDIN_EACH_19(M, s) STANDIN_EACH_18(M, s), M(s, 18)
#define STANDIN_EACH_20(M, s) STANDIN_EACH_19(M, s), M(s, 19)
#define STANDIN_EACH_21(M, s) STANDIN_EACH_20(M, s), M(s, 20)
#define STANDIN_EACH_22(M, s) STANDIN_EACH_21(M, s), M(s, 21)
#define STANDIN_EACH_23(M, s) STANDIN_EACH_22(M, s), M(s, 22)
#define STANDIN_EACH_24(M, s) STANDIN_EACH_23(M, s), M(s, 23)
#define STANDIN_EACH_25(M, s) STANDIN_EACH_24(M, s), M(s, 24)
#define STANDIN_EACH_26(M, s) STANDIN_EACH_25(M, s), M(s, 25)
#define STANDIN_EACH_27(M, s) STANDIN_EACH_26(M, s), M(s, 26)
#define STANDIN_EACH_28(M, s) STANDIN_EACH_27(M, s), M(s, 27)
#define STANDIN_EACH_29(M, s) STANDIN_EACH_28(M, s), M(s, 28)
#define STANDIN_EACH_30(M, s) STANDIN_EACH_29(M, s), M(s, 29)
#define STANDIN_EACH_31(M, s) STANDIN_EACH_30(M, s), M(s, 30)
#define STANDIN_EACH_32(M, s) STANDIN_EACH_31(M, s), M(s, 31)
