// Classes over one inline array (`data`) that native calls read or fill in
// place through data_ptr, seen from Python through a typed view. Construction
// ignores its arguments and leaves the array zero-filled.
#pragma once
#include <Python.h>
#include <type_traits>
#include <cstdint>
#include "vorn/runtime/runtime.hpp"

namespace data {

// Self: the instance struct (table pointer, then `data`); Table: its method
// table, whose one slot is data_ptr.
template <class Self, class Table, const char* Name, const char* Doc, const char* DataDoc>
struct array_class {
    using Elem = std::remove_extent_t<decltype(Self::data)>;
    static inline PyTypeObject type;
    static Elem* data_ptr(Self* self) { return self->data; }
    static inline Table table{data_ptr};
    static inline const vorn::field fields[] = {{"data", &Self::data, DataDoc}};
    static inline const vorn::record_spec spec{.name = Name,
                                         .size = sizeof(Self),
                                         .doc = Doc,
                                         .fields = fields,
                                         .construct = vorn::construction::ignoring_args,
                                         .table = &table,
                                         .describe = vorn::describe_slots<
                                             vorn::native_slot<"data_ptr", Elem*(Self*)>>};
};

}  // namespace data

// Declares `Class` holding N elements of T and its table `Class_table`.
#define VORN_ARRAY_STRUCT(Class, T, N)                 \
    struct Class##_table;                              \
    struct Class {                                     \
        PyObject_HEAD                                  \
        Class##_table* __pyx_vtab;                     \
        T data[N];                                     \
    };                                                 \
    struct Class##_table {                             \
        T* (*data_ptr)(Class* self); /* &data[0] */    \
    };

// Adds the class of array_class A to module `m`. Named outside the class
// template: GCC 12 mixes up the template parameters of a class template and
// of define_record called from inside it.
#define VORN_ADD_ARRAY_CLASS(m, A) vorn::define_record<A::spec>(m, A::type)

namespace data {

// Classes over a buffer of `size` rows of Cols elements, allocated once at
// construction (`size`, a 32-bit integer; no buffer at 0) and filled by a
// native call through to_ptr, the table's one slot. Without a buffer to_ptr
// reports "Memoryview is not initialized" as unraisable and gives null.
template <class Self, class Table, const char* Name, const char* Doc, const char* ToPtrName,
          Py_ssize_t Cols = 1>
struct sized_buffer_class {
    using Elem = std::remove_pointer_t<decltype(Self::buffer.data)>;
    static inline PyTypeObject type;
    static Elem* to_ptr(Self* self) { return self->buffer.ptr(ToPtrName); }
    static inline Table table{to_ptr};
    static inline vorn::signature sig{"__cinit__", 1, {"size"}};

    static PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        PyObject* a[1];
        int32_t size;
        if (!vorn::parse_args(sig, args, kwds, a) || !vorn::unpack(sig, a, size)) return nullptr;
        vorn::ref self = vorn::ref::steal(vorn::new_with_table(t, &table));
        if (!self || !reinterpret_cast<Self*>(self.get())->buffer.allocate(size, Cols))
            return nullptr;
        return self.release();
    }
    static void dealloc(PyObject* self) {
        reinterpret_cast<Self*>(self)->buffer.release();
        Py_TYPE(self)->tp_free(self);
    }
    static int add(PyObject* m) {
        return vorn::define_class(m, type,
                                  {.name = Name,
                                   .size = sizeof(Self),
                                   .doc = Doc,
                                   .new_ = tp_new,
                                   .dealloc = dealloc,
                                   .table = &table,
                                   .refuse_pickling = vorn::nontrivial_cinit});
    }
};

}  // namespace data

// Declares `Class` holding a sized buffer of T and its table `Class_table`.
#define VORN_SIZED_BUFFER_STRUCT(Class, T)                  \
    struct Class##_table;                                   \
    struct Class {                                          \
        PyObject_HEAD                                       \
        Class##_table* __pyx_vtab;                          \
        vorn::list_buffer<T> buffer;                        \
    };                                                      \
    struct Class##_table {                                  \
        T* (*to_ptr)(Class* self); /* first element, or null */ \
    };
