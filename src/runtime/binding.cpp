#include "vorn/runtime/binding.hpp"
#include <algorithm>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "vorn/runtime/types.hpp"

namespace vorn {

namespace {

binding_object* obj(PyObject* self) { return reinterpret_cast<binding_object*>(self); }
void** pointers(PyObject* self) {
    return reinterpret_cast<void**>(reinterpret_cast<char*>(self) + sizeof(binding_object));
}
int& freed(binding_spec& s, PyObject* self) {
    return *reinterpret_cast<int*>(reinterpret_cast<char*>(self) + s.freed_offset);
}

// The library's path: the file in the current directory when there is one
// (the registry makes the DLL folder current), else the bare name for the
// loader's own search.
ref library_path(const char* dll_name) {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE) return ref::steal(PyUnicode_DecodeFSDefault(dll_name));
        cwd.resize(cwd.size() * 2);
    }
    std::string full = std::string(cwd.data()) + "/" + dll_name;
    struct stat st;
    const char* chosen = stat(full.c_str(), &st) == 0 ? full.c_str() : dll_name;
    return ref::steal(PyUnicode_DecodeFSDefault(chosen));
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
    ref lib = ref::steal(PyObject_CallMethod(cdll.get(), "LoadLibrary", "O", path.get()));
    if (!lib) return nullptr;
    assign_field(obj(self)->lib, lib.get());
    freed(s, self) = 0;
    auto* table = static_cast<binding_table*>(obj(self)->vtab);
    ref r = ref::steal(table->_initialize_function_pointers(self, 0));
    if (!r) return nullptr;
    Py_RETURN_NONE;
}

PyObject* binding_resolve(binding_spec& s, PyObject* self) {
    PyObject* lib = obj(self)->lib;
    if (lib != Py_None && freed(s, self)) {
        // Resolving against a released library would store addresses that
        // must never be called.
        PyErr_Format(PyExc_AttributeError, "%s has been freed; call initialize() first",
                     s.dll_name);
        return nullptr;
    }
    ref ctypes = ref::steal(PyObject_GetAttrString(s.module, "ctypes"));
    if (!ctypes) return nullptr;
    ref addressof = ref::steal(PyObject_GetAttrString(ctypes.get(), "addressof"));
    if (!addressof) return nullptr;
    void** fps = pointers(self);
    for (size_t k = 0; k < s.count; ++k) {
        ref fn = ref::steal(PyObject_GetAttr(lib, s.export_names[k]));
        if (!fn) return nullptr;
        ref addr = ref::steal(PyObject_CallOneArg(addressof.get(), fn.get()));
        if (!addr) return nullptr;
        void* cell = PyLong_AsVoidPtr(addr.get());
        if (!cell && PyErr_Occurred()) return nullptr;
        fps[k] = *static_cast<void**>(cell);
    }
    Py_RETURN_NONE;
}

PyObject* binding_deinitialize(binding_spec& s, PyObject* self) {
    ref handle = ref::steal(PyObject_GetAttrString(obj(self)->lib, "_handle"));
    if (!handle) return nullptr;
    if (freed(s, self)) Py_RETURN_NONE;
    ref ctypes_c = ref::steal(PyObject_GetAttrString(s.module, "_ctypes"));
    if (!ctypes_c) return nullptr;
    const char* free_name = PyObject_HasAttrString(ctypes_c.get(), "FreeLibrary") ? "FreeLibrary"
                                                                                  : "dlclose";
    ref r = ref::steal(PyObject_CallMethod(ctypes_c.get(), free_name, "O", handle.get()));
    if (!r) return nullptr;
    // The addresses die with the library: null them so nothing calls them.
    std::fill_n(pointers(self), s.count, nullptr);
    freed(s, self) = 1;
    Py_RETURN_NONE;
}

int binding_exec(binding_spec& s, PyObject* module, PyMethodDef* methods, newfunc tp_new,
                 destructor dealloc, traverseproc traverse, inquiry clear) {
    s.module = module;
    if (!import_module("ctypes", module, "ctypes")) return -1;
    if (!import_module("_ctypes", module, "_ctypes")) return -1;
    s.export_names = new PyObject*[s.count];
    std::vector<std::string> fields;
    for (size_t k = 0; k < s.count; ++k) {
        if (!(s.export_names[k] = intern(s.exports[k]))) return -1;
        fields.push_back(std::string("self.fp_") + s.exports[k]);
    }
    std::sort(fields.begin(), fields.end());
    std::string message;
    for (auto& f : fields) message += (message.empty() ? "" : ",") + f;
    message += " cannot be converted to a Python object for pickling";
    return define_class(module, s.type,
                        {.name = s.qualname,
                         .size = s.basicsize,
                         .new_ = tp_new,
                         .dealloc = dealloc,
                         .traverse = traverse,
                         .clear = clear,
                         .methods = methods,
                         .table = s.table,
                         .refuse_pickling = message.c_str()});
}

}  // namespace vorn
