// What the pass and field-of-view lists share: a rows-by-columns buffer of
// doubles allocated once at construction, which a native call fills through
// to_ptr, and the build slot that makes one element record per row (its
// fields are the row's leading columns, in order) and appends it to the
// list's Python list. Lists sized by their caller take `size`; the others
// have a fixed row count and ignore their arguments.
#pragma once
#include <Python.h>
#include <cstdint>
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
struct row_list {
    static_assert(K <= static_cast<size_t>(Cols));
    static inline PyTypeObject Type;
    static inline Table table;
    static inline PyTypeObject* ElemType = nullptr;
    static inline const char* to_ptr_name = nullptr;
    static inline vorn::signature sig{"__cinit__", 1, {"size"}};

    static Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

    static double* to_ptr(Self* self) { return self->buffer.ptr(to_ptr_name); }

    static PyObject* build(Self* self) {
        if (!self->buffer.check()) return nullptr;
        Py_ssize_t n = self->buffer.rows;
        for (Py_ssize_t i = 0; i < n; ++i) {
            vorn::ref e = vorn::ref::steal(new_element<First, K>(ElemType, self->buffer.row(i)));
            if (!e || vorn::append_to_field(self->*List, e.get()) < 0) return nullptr;
        }
        Py_RETURN_NONE;
    }

    static PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        int32_t rows = FixedRows;
        if constexpr (FixedRows < 0) {
            PyObject* a[1];
            if (!vorn::parse_args(sig, args, kwds, a) || !vorn::unpack(sig, a, rows)) return nullptr;
        }
        vorn::ref self = vorn::ref::steal(t->tp_alloc(t, 0));
        if (!self) return nullptr;
        Self* s = self_of(self.get());
        s->__pyx_vtab = &table;
        if (!s->buffer.allocate(rows, Cols)) return nullptr;
        if (!(s->*List = PyList_New(0))) return nullptr;
        return self.release();
    }

    static int traverse(PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(self_of(self)->*List);
        return 0;
    }

    // The buffer stays: only dealloc frees it, so a pointer from to_ptr
    // stays valid for as long as the list exists.
    static int clear(PyObject* self) {
        vorn::assign_field(self_of(self)->*List, Py_None);
        return 0;
    }

    static void dealloc(PyObject* self) {
        PyObject_GC_UnTrack(self);
        Py_CLEAR(self_of(self)->*List);
        self_of(self)->buffer.release();
        Py_TYPE(self)->tp_free(self);
    }

    static PyObject* get_list(PyObject* self, void*) {
        PyObject* o = self_of(self)->*List;
        return Py_NewRef(o ? o : Py_None);
    }

    struct names {
        const char* qualname;
        const char* to_ptr_qualname;  // for unraisable reports
        const char* list_name;
        const char* list_doc;
        const char* doc;
    };

    // The element class must be ready (defined in the same module first).
    static int ready(PyObject* m, PyTypeObject* elem, const names& n) {
        ElemType = elem;
        to_ptr_name = n.to_ptr_qualname;
        table.to_ptr = to_ptr;
        table.*Build = build;
        static PyGetSetDef getset[] = {
            {n.list_name, get_list, nullptr, n.list_doc, nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        return vorn::define_class(m, Type,
                                  {.name = n.qualname,
                                   .size = sizeof(Self),
                                   .doc = n.doc,
                                   .new_ = tp_new,
                                   .dealloc = dealloc,
                                   .traverse = traverse,
                                   .clear = clear,
                                   .getset = getset,
                                   .table = &table,
                                   .refuse_pickling = vorn::nontrivial_cinit});
    }
};

}  // namespace data
