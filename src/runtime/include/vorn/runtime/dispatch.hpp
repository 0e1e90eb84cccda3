// Override dispatch of flagged method-table slots. A slot called with flag 0
// on an instance of a Python subclass (a heap type, or instances with a dict)
// runs the method that the instance's own attribute lookup finds, unless that
// is the class's built-in method; the Python-visible method runs the body
// (flag 1). Exact built-in instances pay one flags test.
#pragma once
#include <Python.h>
#include <cstddef>
#include <string>
#include "vorn/runtime/convert.hpp"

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
// type lookup, plus a dict probe when the instance has a non-empty dict.
int lookup_override(PyObject* self, PyObject* name, PyObject* own, PyCFunction fn,
                    PyObject** out);

// The source file of a class's module, for traceback entries of its methods.
std::string source_file(PyTypeObject* type);

// ---- the earlier form, kept until every class describes its methods ------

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
// when it did (`out` may then be the error value).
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

}  // namespace vorn
