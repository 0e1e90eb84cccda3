#include "vorn/runtime/embed.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {

// The path the code is compiled under: the file beside the module's own
// file, or the bare file name for a module without one; the module's name
// for code made at run time.
ref code_path(PyObject* module, const char* file_name) {
    if (!file_name) return ref::steal(PyModule_GetNameObject(module));
    ref file = ref::steal(PyModule_GetFilenameObject(module));
    if (!file) {
        PyErr_Clear();
        return ref::steal(PyUnicode_FromString(file_name));
    }
    Py_ssize_t len = PyUnicode_GET_LENGTH(file.get());
    Py_ssize_t slash = PyUnicode_FindChar(file.get(), '/', 0, len, -1);
    if (slash == -2) return {};
    ref dir = ref::steal(PyUnicode_Substring(file.get(), 0, slash + 1));
    if (!dir) return {};
    return ref::steal(PyUnicode_FromFormat("%U%s", dir.get(), file_name));
}

}  // namespace

int run_embedded(PyObject* module, const embedded_source& src) {
    PyObject* globals = PyModule_GetDict(module);
    if (!globals) return -1;
    if (PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) < 0) return -1;
    ref path = code_path(module, src.file_name);
    if (!path) return -1;
    ref code = ref::steal(Py_CompileStringObject(src.text, path.get(), Py_file_input, nullptr, -1));
    if (!code) return -1;
    ref r = ref::steal(PyEval_EvalCode(code.get(), globals, globals));
    return r ? 0 : -1;
}

}  // namespace vorn
