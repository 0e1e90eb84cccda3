// Extension classes whose instances hold their method-table pointer right
// after the object header, followed by plain native storage (vectors,
// records read or filled in place by native calls).
#pragma once
#include <Python.h>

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

}  // namespace vorn
