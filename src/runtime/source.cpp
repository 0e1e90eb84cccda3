/*
 * Installs the interpreter's builtins in the module's dict, compiles the source text under the
 * module's name, and runs it with that dict as both globals and locals; returns 0, or -1 with the
 * error set.
 */
#include "vorn/runtime/source.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

int run_source(PyObject* module, const char* source) {
    PyObject* globals = PyModule_GetDict(module);
    if (PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) < 0) return -1;
    ref code = ref::steal(Py_CompileString(source, PyModule_GetName(module), Py_file_input));
    if (!code) return -1;
    ref r = ref::steal(PyEval_EvalCode(code.get(), globals, globals));
    return r ? 0 : -1;
}

}  // namespace vorn
