#include "vorn/runtime/binding.hpp"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Released by deinitialize: the library object stays in `lib`, every pointer
// is null. (Mid-initialize the pointers are null too, before resolving.)
bool is_freed(const binding_spec& s, PyObject* self) {
    return obj(self)->lib != Py_None && s.loading != self && !any_pointer(s, self);
}

// The first loaded object whose path ends in the file name `name`. The
// loader's lock is held while this runs: nothing here calls into Python.
struct loaded_search {
    const char* name;
    char* path = nullptr;  // malloc'd copy
    bool out_of_memory = false;
};

int find_loaded(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<loaded_search*>(data);
    const char* path = info->dlpi_name;
    // A relative path named a file from a directory that may no longer be current.
    if (!path || path[0] != '/' || std::strcmp(std::strrchr(path, '/') + 1, search->name) != 0)
        return 0;
    search->path = strdup(path);
    search->out_of_memory = !search->path;
    return 1;
}

using c_string = std::unique_ptr<char, decltype(&std::free)>;

// The library's path: the file in the current directory when there is one
// (the registry makes the DLL folder current); else the file of a library of
// that name already loaded, as the loader the libraries were written for
// finds it by its name from anywhere (by path, since a library need not carry
// its file name as its soname); else the bare name for the loader's own search.
ref library_path(const char* dll_name) {
    c_string cwd{getcwd(nullptr, 0), &std::free};
    if (!cwd && errno == ENOMEM) return ref::steal(PyErr_NoMemory());
    if (cwd) {
        ref full = ref::steal(PyBytes_FromFormat("%s/%s", cwd.get(), dll_name));
        if (!full) return {};
        struct stat st;
        if (stat(PyBytes_AS_STRING(full.get()), &st) == 0)
            return ref::steal(PyUnicode_DecodeFSDefaultAndSize(PyBytes_AS_STRING(full.get()),
                                                               PyBytes_GET_SIZE(full.get())));
    }
    loaded_search search{dll_name};
    dl_iterate_phdr(find_loaded, &search);
    c_string loaded{search.path, &std::free};
    if (search.out_of_memory) return ref::steal(PyErr_NoMemory());
    return ref::steal(PyUnicode_DecodeFSDefault(loaded ? loaded.get() : dll_name));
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

}  // namespace

bool binding_loaded(const void* fp, const char* dll_name) {
    if (fp) return true;
    PyErr_Format(PyExc_RuntimeError, "%s is not loaded: initialise its service first", dll_name);
    return false;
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
    ref path = library_path(s.dll_name);
    if (!path) return nullptr;
    ref lib = ref::steal(PyObject_CallMethodOneArg(cdll.get(), load_name, path.get()));
    if (!lib) return nullptr;

    // A library still loaded from an earlier initialize is released once the
    // new load holds it (the same file then stays mapped); its addresses go
    // first, so that no pointer outlives it.
    ref old;
    if (obj(self)->lib != Py_None && any_pointer(s, self)) {
        old = ref::borrow(obj(self)->lib);
        null_pointers(s, self);
    }
    assign_field(obj(self)->lib, lib.get());

    PyObject* outer = s.loading;
    s.loading = self;
    auto* table = static_cast<binding_table*>(obj(self)->vtab);
    ref r = ref::steal(table->_initialize_function_pointers(self, 0));
    bool released = s.loading != self;  // an override freed it meanwhile
    s.loading = outer;

    // Nothing resolved: this load could never be freed by deinitialize (it
    // would look freed already), so it is freed now.
    if (!released && obj(self)->lib == lib.get() && !any_pointer(s, self))
        release_quietly(s, lib.get());
    if (old) {
        if (!r) {
            release_quietly(s, old.get());
            return nullptr;
        }
        int is_lib = PyObject_IsInstance(old.get(), s.cdll_type);
        if (is_lib < 0 || (is_lib && !release(s, old.get()))) return nullptr;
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
    ref hold = ref::borrow(lib);  // an attribute lookup may run code that replaces `lib`
    ref ctypes = ref::steal(PyObject_GetAttrString(s.module, "ctypes"));
    if (!ctypes) return nullptr;
    ref addressof = ref::steal(PyObject_GetAttrString(ctypes.get(), "addressof"));
    if (!addressof) return nullptr;
    for (size_t k = 0; k < s.count; ++k) {
        ref fn = ref::steal(PyObject_GetAttr(lib, s.export_names[k]));
        if (!fn) return nullptr;
        void* address;
        if (!function_address(s, s.export_names[k], fn.get(), addressof.get(), address))
            return nullptr;
        s.exports[k].store(self, address);
    }
    Py_RETURN_NONE;
}

PyObject* binding_deinitialize(binding_spec& s, PyObject* self) {
    ref lib = ref::borrow(obj(self)->lib);
    ref handle = ref::steal(PyObject_GetAttrString(lib.get(), "_handle"));
    if (!handle) return nullptr;
    if (is_freed(s, self)) Py_RETURN_NONE;
    if (!release(s, lib.get(), handle.get())) return nullptr;
    // The addresses die with the library: null them so nothing calls them.
    null_pointers(s, self);
    if (s.loading == self) s.loading = nullptr;
    Py_RETURN_NONE;
}

int binding_exec(binding_spec& s, PyObject* module, PyMethodDef* methods, newfunc tp_new,
                 destructor dealloc, traverseproc traverse, inquiry clear) {
    s.module = module;
    if (!load_name && !(load_name = intern("LoadLibrary"))) return -1;
    ref ctypes = import_module("ctypes", module, "ctypes");
    ref ctypes_c = import_module("_ctypes", module, "_ctypes");
    if (!ctypes || !ctypes_c) return -1;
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
    std::string message;
    const char* qualname;
    try {
        qualname = kept_text(std::string(s.module_name) + "." + s.name);
        std::vector<std::string> fields;
        for (size_t k = 0; k < s.count; ++k) {
            if (!s.export_names[k] && !(s.export_names[k] = intern(s.exports[k].name))) return -1;
            fields.push_back(std::string("self.fp_") + s.exports[k].name);
        }
        std::sort(fields.begin(), fields.end());
        for (auto& f : fields) message += (message.empty() ? "" : ",") + f;
        message += " cannot be converted to a Python object for pickling";
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return -1;
    }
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
                         .refuse_pickling = message.c_str()});
}

}  // namespace vorn
