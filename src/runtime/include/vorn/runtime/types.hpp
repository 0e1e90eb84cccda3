// Static extension classes. Types are process-wide (a module initialises once
// per process), which keeps type tests and slot calls free of lookups.
#pragma once
#include <Python.h>
#include <cstring>

namespace vorn {

// A blank class object ready for its module to fill in before PyType_Ready.
inline PyTypeObject make_type(const char* qualname, size_t basicsize,
                              unsigned long flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE) {
    PyTypeObject t;
    std::memset(&t, 0, sizeof t);
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&t), 1);
    t.tp_name = qualname;
    t.tp_basicsize = static_cast<Py_ssize_t>(basicsize);
    t.tp_flags = flags;
    return t;
}

}  // namespace vorn
