#include "vorn/runtime/dispatch.hpp"
#include <cstring>
#include <string>

namespace vorn {

int lookup_override(PyObject* self, PyObject* name, PyObject* own, PyCFunction fn,
                    PyObject** out) {
    PyTypeObject* t = Py_TYPE(self);
    // With the generic attribute lookup, finding the class's own method
    // descriptor on the type means the instance gives that method, unless its
    // dict shadows the name.
    if (t->tp_getattro == PyObject_GenericGetAttr && _PyType_Lookup(t, name) == own) {
        PyObject** dictptr = t->tp_dictoffset ? _PyObject_GetDictPtr(self) : nullptr;
        if (!dictptr || !*dictptr || PyDict_GET_SIZE(*dictptr) == 0) return 0;
        PyObject* v = PyDict_GetItemWithError(*dictptr, name);
        if (!v) return PyErr_Occurred() ? -1 : 0;
        *out = Py_NewRef(v);
        return 1;
    }
    PyObject* attr = PyObject_GetAttr(self, name);
    if (!attr) return -1;
    if (PyCFunction_Check(attr) && PyCFunction_GET_FUNCTION(attr) == fn &&
        PyCFunction_GET_SELF(attr) == self) {
        Py_DECREF(attr);
        return 0;
    }
    *out = attr;
    return 1;
}

std::string source_file(PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    std::string path(type->tp_name, dot ? dot - type->tp_name : 0);
    for (char& c : path)
        if (c == '.') c = '/';
    return path + ".cpp";
}

}  // namespace vorn
