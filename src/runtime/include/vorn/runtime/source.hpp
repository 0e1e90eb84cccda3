// Ordinary Python classes and functions of a module, compiled from source at
// module init.
#pragma once
#include <Python.h>

namespace vorn {

// Run Python `source` in the module's namespace, so functions defined there
// bind like Python functions and carry the module's name.
int run_source(PyObject* module, const char* source);

}  // namespace vorn
