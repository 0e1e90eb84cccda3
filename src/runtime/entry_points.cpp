/*
 * Publishes native functions in a module's `__pyx_capi__` dict as capsules named with their
 * signature string, and fetches them from another module by name. `export_function` makes the dict
 * on first use and stores it on the module. `import_function` imports the module, finds the
 * capsule and compares its name with the expected signature before returning the pointer. Each
 * failure comes back as -1 or null with a Python error set.
 */
#include "vorn/runtime/entry_points.hpp"
#include <cstring>
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {
interned capi_name{"__pyx_capi__"};
}  // namespace

int export_function(PyObject* module, const char* name, void* fn, const char* sig) {
    PyObject* key = capi_name.get();
    if (!key) return -1;
    ref dict = ref::steal(PyObject_GetAttr(module, key));
    // Any failure of the lookup is cleared and a fresh dict is stored on the module, which later
    // exports reuse.
    if (!dict) {
        PyErr_Clear();
        dict = ref::steal(PyDict_New());
        if (!dict || PyObject_SetAttr(module, key, dict.get()) < 0) return -1;
    }
    ref cap = ref::steal(PyCapsule_New(fn, sig, nullptr));
    if (!cap) return -1;
    // Exporting a name again replaces its earlier capsule.
    return PyDict_SetItemString(dict.get(), name, cap.get());
}

void* import_function(const char* module, const char* name, const char* sig) {
    PyObject* key = capi_name.get();
    ref m = key ? ref::steal(PyImport_ImportModule(module)) : ref{};
    if (!m) return nullptr;
    ref dict = ref::steal(PyObject_GetAttr(m.get(), key));
    if (!dict) return nullptr;
    PyObject* cap = PyDict_GetItemString(dict.get(), name);
    if (!cap) {
        PyErr_Format(PyExc_ImportError, "%.200s does not export expected C function %.200s",
                     module, name);
        return nullptr;
    }
    const char* got = PyCapsule_GetName(cap);
    // A capsule with no name never matches and is reported with an empty "got".
    if (!got || std::strcmp(got, sig) != 0) {
        PyErr_Format(PyExc_TypeError,
                     "C function %.200s.%.200s has wrong signature (expected %.500s, got %.500s)",
                     module, name, sig, got ? got : "");
        return nullptr;
    }
    return PyCapsule_GetPointer(cap, sig);
}

}  // namespace vorn
