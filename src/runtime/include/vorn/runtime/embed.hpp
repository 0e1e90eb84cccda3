// Python code that a module runs lives in a .py file beside its source,
// embedded at build time (vorn_add_module(... PYTHON file.py)) and installed
// beside the module. It runs in the module's namespace, compiled under the
// installed file's path, so tracebacks show its lines and tools read it:
//
//   #include "vorn/services/services.py.hpp"      // defines services_py
//   int exec(PyObject* m) { return vorn::run_embedded(m, services_py); }
#pragma once
#include <Python.h>

namespace vorn {

struct embedded_source {
    const char* text;
    const char* file_name;   // base name, installed beside the module; null for
                             // code made at run time (compiled under the module's name)
};

// Run `src` in the module's namespace (functions defined there bind like
// Python functions and carry the module's name); 0, or -1 with the error set.
int run_embedded(PyObject* module, const embedded_source& src);

}  // namespace vorn
