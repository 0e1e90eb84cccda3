// What every list class shares: a buffer of rows x Cols elements allocated
// once at construction (`size` rows, or a fixed count for lists that ignore
// their arguments), which a native call fills through slot 0 `to_ptr`; a
// Python list that the class's build slot fills; and the lifecycle: the
// collector clears the Python list (to None), but only dealloc frees the
// buffer, so a pointer from to_ptr stays valid for as long as the list.
//
// Self is the instance struct: table pointer, `vorn::list_buffer<T> buffer`,
// the Python list member `List`. A list class derives from
//   vorn::list_class<Self, Table, &Self::list, Cols, FixedRows>
// and adds its build; `define` makes the class once its table is filled.
#pragma once
#include <Python.h>
#include <cstdint>
#include <type_traits>
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/method.hpp"
#include "vorn/runtime/ref.hpp"
#include "vorn/runtime/types.hpp"

namespace vorn {

template <class Self, class Table, PyObject* Self::*List, Py_ssize_t Cols = 1,
          int32_t FixedRows = -1>
struct list_class {
    using Elem = std::remove_pointer_t<decltype(Self::buffer.data)>;
    static inline PyTypeObject Type;
    static inline Table table;
    static inline signature sig{"__cinit__", 1, {"size"}};

    static Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

    // Without a buffer: "Memoryview is not initialized", reported as
    // unraisable under the slot's qualified name, and a null address.
    static Elem* to_ptr_body(Self* self) {
        return self->buffer.check() ? self->buffer.data : nullptr;
    }
    using to_ptr = plain_method<"to_ptr", unraisable_result<Elem*>, to_ptr_body, nullptr>;

    static PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        int32_t rows = FixedRows;
        if constexpr (FixedRows < 0) {
            PyObject* a[1];
            if (!parse_args(sig, args, kwds, a) || !unpack(sig, a, rows)) return nullptr;
        }
        ref self = ref::steal(t->tp_alloc(t, 0));
        if (!self) return nullptr;
        Self* s = self_of(self.get());
        s->__pyx_vtab = &table;
        if (!(s->*List = PyList_New(0))) return nullptr;
        if (!s->buffer.allocate(rows, Cols)) return nullptr;
        return self.release();
    }

    static inline const object_member members[] = {member(List)};
    static inline const object_fields fields{members};
    using life = lifecycle<fields>;

    static void dealloc(PyObject* self) {
        self_of(self)->buffer.release();
        life::dealloc(self);
    }

    static PyObject* get_list(PyObject* self, void*) {
        PyObject* o = self_of(self)->*List;
        return Py_NewRef(o ? o : Py_None);
    }

    // The class itself, once `table` is filled (slot 0 from `to_ptr`).
    static int define(PyObject* m, const char* qualname, const char* list_name,
                      const char* list_doc, const char* doc) {
        static PyGetSetDef getset[] = {
            {list_name, get_list, nullptr, list_doc, nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        if (define_class(m, Type,
                         {.name = qualname,
                          .size = sizeof(Self),
                          .doc = doc,
                          .new_ = tp_new,
                          .dealloc = dealloc,
                          .traverse = life::traverse,
                          .clear = life::clear,
                          .getset = getset,
                          .table = &table,
                          .refuse_pickling = nontrivial_cinit}) < 0)
            return -1;
        return to_ptr::ready(&Type);
    }
};

}  // namespace vorn
