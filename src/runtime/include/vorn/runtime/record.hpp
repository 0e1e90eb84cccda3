// Extension classes whose instances hold their method-table pointer right
// after the object header, followed by plain native storage (vectors,
// records read or filled in place by native calls).
#pragma once
#include <Python.h>
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/props.hpp"

namespace vorn {

struct table_object {
    PyObject_HEAD
    void* vtab;
};

// A new zero-filled instance of `t` with its table pointer set.
inline PyObject* new_with_table(PyTypeObject* t, void* table) {
    PyObject* o = t->tp_alloc(t, 0);
    if (o) reinterpret_cast<table_object*>(o)->vtab = table;
    return o;
}

// tp_new of a class whose construction takes no arguments: any given are
// ignored. `Fill`, when given, sets the initial contents.
template <auto* Table, void (*Fill)(PyObject*) = nullptr>
PyObject* new_ignoring_args(PyTypeObject* t, PyObject*, PyObject*) {
    PyObject* o = new_with_table(t, Table);
    if constexpr (Fill != nullptr) {
        if (o) Fill(o);
    }
    return o;
}

// Convert the optional double arguments `objs[0..n)` left to right into
// `out` (absent ones stay as they are).
inline bool doubles_from_args(PyObject** objs, double* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (objs[i] && !to_double(objs[i], out[i])) return false;
    return true;
}

// tp_new of a record built from N optional doubles (0.0 when absent) stored in
// N consecutive double fields starting at `First`.
template <auto* Table, signature* Sig, auto First, size_t N>
PyObject* new_from_doubles(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* objs[N];
    double values[N] = {};
    if (!parse_args(*Sig, args, kwds, objs) || !doubles_from_args(objs, values, N)) return nullptr;
    PyObject* o = new_with_table(t, Table);
    if (o) {
        using S = detail::cls_of<First>;
        double* fields = &(reinterpret_cast<S*>(o)->*First);
        for (size_t i = 0; i < N; ++i) fields[i] = values[i];
    }
    return o;
}

}  // namespace vorn
