#include "vorn/runtime/unraisable.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

void write_unraisable(const char* qualname) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    // The traceback first, in full (which also sets the interpreter's
    // last-exception variables), then the report the unraisable hook sees.
    Py_XINCREF(type);
    Py_XINCREF(value);
    Py_XINCREF(tb);
    PyErr_Restore(type, value, tb);
    PyErr_PrintEx(1);
    ref ctx = ref::steal(PyUnicode_FromString(qualname));
    if (!ctx) PyErr_Clear();
    PyErr_Restore(type, value, tb);
    PyErr_WriteUnraisable(ctx ? ctx.get() : Py_None);
}

}  // namespace vorn
