// Native entry points exported by name: capsules in the module's
// `__pyx_capi__` dict, named with the function's signature string, which the
// importer compares with the one it expects.
#pragma once
#include <Python.h>

namespace vorn {

// Add `fn` to the module's `__pyx_capi__` under `name`, tagged with `sig`.
int export_function(PyObject* module, const char* name, void* fn, const char* sig);
// Fetch `name` from `module`'s `__pyx_capi__`, checking its signature.
void* import_function(const char* module, const char* name, const char* sig);

}  // namespace vorn
