// Override dispatch of flagged method-table slots. A slot called with flag 0
// on an instance of a Python subclass (a heap type, or instances with a dict)
// runs the method that the instance's own attribute lookup finds, unless that
// is the class's built-in method; the Python-visible method runs the body
// (flag 1). Exact built-in instances pay one flags test.
#pragma once
#include <Python.h>
#include <cstddef>
#include <string>
#include "vorn/runtime/traceback.hpp"

namespace vorn {

// Whether an instance may carry a Python-level override.
inline bool may_override(PyObject* self) {
    PyTypeObject* t = Py_TYPE(self);
    return t->tp_dictoffset != 0 || (t->tp_flags & Py_TPFLAGS_HEAPTYPE);
}

// What the instance's lookup of `name` finds, given the class's own method
// (`own`: its descriptor in the defining class's dict, `fn`: its entry point).
// 0: the own method, run the body; 1: `*out` holds what was found (new
// reference); -1: error set. A subclass that does not override costs a cached
// type lookup and a probe of the instance's own attributes.
int lookup_override(PyObject* self, PyObject* name, PyObject* own, PyCFunction fn,
                    PyObject** out);

// While one lives, the lookup leaves an instance that holds no attributes
// without an attribute dict on 3.11 and 3.12 too, at the cost of a traversal
// per lookup (from 3.13 it always does, the probe being cheap there). Used
// around a service's initialisation: the interpreter calls methods of an
// instance whose dict was made more slowly, and a service singleton is mostly
// called from Python.
struct keep_attribute_storage {
    keep_attribute_storage();
    ~keep_attribute_storage() noexcept(false);
    keep_attribute_storage(const keep_attribute_storage&) = delete;
    keep_attribute_storage& operator=(const keep_attribute_storage&) = delete;
};

// The source file of a class's module, for traceback entries of its methods.
std::string source_file(PyTypeObject* type);

}  // namespace vorn
