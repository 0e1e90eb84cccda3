#include "vorn/runtime/dispatch.hpp"
#include <cstring>
#include <string>

namespace vorn {

int lookup_override(PyObject* self, PyObject* name, PyObject* own, PyCFunction fn,
                    PyObject** out) {
    // The interpreter's own method lookup: a method descriptor found on the
    // type and not shadowed by the instance comes back unbound, without a
    // bound method made, and without turning the instance's attribute values
    // into a dict (which would slow every later attribute access on it).
    PyObject* found = nullptr;
    int unbound = _PyObject_GetMethod(self, name, &found);
    if (!found) return -1;
    if (unbound) {
        Py_DECREF(found);
        if (found == own) return 0;
        // A method of a Python subclass: bound as attribute lookup binds it.
        *out = PyObject_GetAttr(self, name);
        return *out ? 1 : -1;
    }
    if (PyCFunction_Check(found) && PyCFunction_GET_FUNCTION(found) == fn &&
        PyCFunction_GET_SELF(found) == self) {
        Py_DECREF(found);
        return 0;
    }
    *out = found;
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
