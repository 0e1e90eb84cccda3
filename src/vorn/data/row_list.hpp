// What the pass and field-of-view lists share: a rows-by-columns buffer of
// doubles allocated once at construction, which a native call fills through
// to_ptr, and the build slot that makes one element record per row (its
// fields are the row's leading columns, in order) and appends it to the
// list's Python list. Lists sized by their caller take `size`; the others
// have a fixed row count and ignore their arguments.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

namespace data {

// A new element record of K doubles starting at `First`: the build makes it
// directly, without a constructor call per row.
template <auto First, size_t K>
PyObject* new_element(PyTypeObject* t, const double* values) {
    PyObject* o = t->tp_alloc(t, 0);
    if (o) {
        using S = vorn::detail::cls_of<First>;
        double* fields = &(reinterpret_cast<S*>(o)->*First);
        for (size_t i = 0; i < K; ++i) fields[i] = values[i];
    }
    return o;
}

// Self: the list struct (table pointer, `vorn::list_buffer<double> buffer`,
// the list field); Build: the table member of the build slot.
template <class Self, class Table, PyObject* (*Table::*Build)(Self*), PyObject* Self::*List,
          class Elem, auto First, size_t K, Py_ssize_t Cols, int32_t FixedRows = -1>
struct row_list : vorn::list_class<Self, Table, List, Cols, FixedRows> {
    static_assert(K <= static_cast<size_t>(Cols));
    using base = vorn::list_class<Self, Table, List, Cols, FixedRows>;
    static inline PyTypeObject* ElemType = nullptr;

    static PyObject* build(Self* self) {
        if (!self->buffer.check()) return nullptr;
        Py_ssize_t n = self->buffer.rows;
        for (Py_ssize_t i = 0; i < n; ++i) {
            vorn::ref e = vorn::ref::steal(new_element<First, K>(ElemType, self->buffer.row(i)));
            if (!e || vorn::append_to_field(self->*List, e.get()) < 0) return nullptr;
        }
        Py_RETURN_NONE;
    }

    struct names {
        const char* qualname;
        const char* list_name;
        const char* list_doc;
        const char* doc;
    };

    // The element class must be ready (defined in the same module first).
    static int ready(PyObject* m, PyTypeObject* elem, const names& n) {
        ElemType = elem;
        base::table.to_ptr = base::to_ptr::table_slot();
        base::table.*Build = build;
        return base::define(m, n.qualname, n.list_name, n.list_doc, n.doc);
    }
};

}  // namespace data
