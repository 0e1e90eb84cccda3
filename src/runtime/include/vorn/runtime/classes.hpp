// Extension classes shared between modules: method tables published under
// `__pyx_vtable__`, class import with a layout check, override dispatch for
// flagged slots, native entry points in `__pyx_capi__`, unraisable reporting,
// pickling refusal and ordinary Python classes built from source.
#pragma once
#include <Python.h>
#include <cstddef>
#include <string>
#include "vorn/runtime/convert.hpp"

namespace vorn {

// ---- method tables --------------------------------------------------------

// Publish `table` in the class dict (capsule with a null name, as importers
// expect). Call after PyType_Ready.
int publish_table(PyTypeObject* type, void* table);

// The published table of `type`, or null with KeyError set.
void* fetch_table(PyTypeObject* type);

// Fetch `module.name` as a class whose instances are at least `size` bytes;
// `table` (when given) receives its method table. Returns a borrowed pointer
// to a class the runtime keeps alive for the life of the process.
PyTypeObject* import_class(const char* module, const char* name, size_t size,
                           void** table = nullptr);
template <class Table>
PyTypeObject* import_class(const char* module, const char* name, size_t size, Table*& table) {
    return import_class(module, name, size, reinterpret_cast<void**>(&table));
}

// ---- override dispatch ----------------------------------------------------

// Whether an instance may carry a Python-level override: only instances of
// Python subclasses (heap types) or with an instance dict.
inline bool may_override(PyObject* self) {
    PyTypeObject* t = Py_TYPE(self);
    return t->tp_dictoffset != 0 || (t->tp_flags & Py_TPFLAGS_HEAPTYPE);
}

// The override of `name` on `self`, or an empty ref when the attribute is the
// class's own built-in method `own` (then the body runs). Errors: empty ref
// with the exception set.
ref find_override(PyObject* self, PyObject* name, PyCFunction own);

// Slot result conversion of an override's return value; the error value of
// each result type lets a native caller tell that an exception is set.
template <class R> struct slot_result;
template <> struct slot_result<PyObject*> {
    static PyObject* error() { return nullptr; }
    static PyObject* from(PyObject* o) { return Py_NewRef(o); }
};
template <class T> struct numeric_slot_result {
    static T error() { return static_cast<T>(-1); }
    static T from(PyObject* o) {
        T v;
        return to(o, v) ? v : error();
    }
};
template <> struct slot_result<int64_t> : numeric_slot_result<int64_t> {};
template <> struct slot_result<int32_t> : numeric_slot_result<int32_t> {};
template <> struct slot_result<double> : numeric_slot_result<double> {};
template <> struct slot_result<char> : numeric_slot_result<char> {};
template <> struct slot_result<bool> {
    static bool error() { return false; }
    static bool from(PyObject* o) {
        bool v = false;
        to(o, v);
        return v;
    }
};

// Python objects of slot arguments passed to an override.
inline PyObject* from_arg(PyObject* o) { return Py_NewRef(o ? o : Py_None); }
template <class T> PyObject* from_arg(T v) { return from(v); }

// For a flagged slot: when `skip` is 0 and `self` overrides `name`, call the
// override with `args` and store its converted result in `out`; returns true
// when it did (`out` may then be the error value). The fast path for exact
// built-in instances is one flags test.
template <class R, class... A>
bool dispatch_override(PyObject* self, int skip, PyObject* name, PyCFunction own, R& out,
                       A... args) {
    if (skip || !may_override(self)) return false;
    ref ov = find_override(self, name, own);
    if (!ov) {
        if (!PyErr_Occurred()) return false;
        out = slot_result<R>::error();
        return true;
    }
    ref r;
    if constexpr (sizeof...(A) == 0) {
        r = ref::steal(PyObject_CallNoArgs(ov.get()));
    } else {
        ref packed[] = {ref::steal(from_arg(args))...};
        PyObject* raw[sizeof...(A)];
        for (size_t i = 0; i < sizeof...(A); ++i) {
            if (!packed[i]) {
                out = slot_result<R>::error();
                return true;
            }
            raw[i] = packed[i].get();
        }
        r = ref::steal(PyObject_Vectorcall(ov.get(), raw, sizeof...(A), nullptr));
    }
    out = r ? slot_result<R>::from(r.get()) : slot_result<R>::error();
    return true;
}

// ---- native entry points --------------------------------------------------

// Add `fn` to the module's `__pyx_capi__` under `name`, tagged with `sig`.
int export_function(PyObject* module, const char* name, void* fn, const char* sig);
// Fetch `name` from `module`'s `__pyx_capi__`, checking its signature.
void* import_function(const char* module, const char* name, const char* sig);

// ---- errors ---------------------------------------------------------------

// Report the pending exception as unraisable under `qualname` (traceback to
// stderr first), clearing it.
void write_unraisable(const char* qualname);

// Refuse pickling of a readied class: `__reduce__` and `__setstate__` raise
// TypeError with `message`, for the class and its subclasses.
int refuse_pickling(PyTypeObject* type, std::string message);
inline constexpr const char* nontrivial_cinit = "no default __reduce__ due to non-trivial __cinit__";

// ---- ordinary Python classes ----------------------------------------------

// Run Python `source` in the module's namespace, so functions defined there
// bind like Python functions and carry the module's name.
int run_source(PyObject* module, const char* source);

}  // namespace vorn
