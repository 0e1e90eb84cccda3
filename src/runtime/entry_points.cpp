#include "vorn/runtime/entry_points.hpp"
#include <cstring>
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {
PyObject* capi_name() {
    static PyObject* n = PyUnicode_InternFromString("__pyx_capi__");
    return n;
}
}  // namespace

int export_function(PyObject* module, const char* name, void* fn, const char* sig) {
    ref dict = ref::steal(PyObject_GetAttr(module, capi_name()));
    if (!dict) {
        PyErr_Clear();
        dict = ref::steal(PyDict_New());
        if (!dict || PyObject_SetAttr(module, capi_name(), dict.get()) < 0) return -1;
    }
    ref cap = ref::steal(PyCapsule_New(fn, sig, nullptr));
    if (!cap) return -1;
    return PyDict_SetItemString(dict.get(), name, cap.get());
}

void* import_function(const char* module, const char* name, const char* sig) {
    ref m = ref::steal(PyImport_ImportModule(module));
    if (!m) return nullptr;
    ref dict = ref::steal(PyObject_GetAttr(m.get(), capi_name()));
    if (!dict) return nullptr;
    PyObject* cap = PyDict_GetItemString(dict.get(), name);
    if (!cap) {
        PyErr_Format(PyExc_ImportError, "%.200s does not export expected C function %.200s",
                     module, name);
        return nullptr;
    }
    const char* got = PyCapsule_GetName(cap);
    if (!got || std::strcmp(got, sig) != 0) {
        PyErr_Format(PyExc_TypeError,
                     "C function %.200s.%.200s has wrong signature (expected %.500s, got %.500s)",
                     module, name, sig, got ? got : "");
        return nullptr;
    }
    return PyCapsule_GetPointer(cap, sig);
}

}  // namespace vorn
