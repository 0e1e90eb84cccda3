// The instance struct and method table of a fixed array or a sized buffer,
// the classes of vorn::list_class without a Python list.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

namespace data {

// N elements of T inline (Tag tells apart classes of the same T and N), and
// its table.
template <class T, int N, class Tag = void> struct inline_array;
template <class T, int N, class Tag = void> struct inline_array_table {
    T* (*data_ptr)(inline_array<T, N, Tag>* self);  // &data[0]
};
template <class T, int N, class Tag> struct inline_array {
    PyObject_HEAD
    inline_array_table<T, N, Tag>* __pyx_vtab;
    T data[N];
};

}  // namespace data

template <class T, int N, class Tag>
struct vorn::table_slots<data::inline_array_table<T, N, Tag>>
    : vorn::slot_list<data::inline_array_table<T, N, Tag>,
                      vorn::table_entry<"data_ptr", &data::inline_array_table<T, N, Tag>::data_ptr>> {
};

// `Class` holding N elements of T inline, and its table `Class_table`.
#define VORN_ARRAY_STRUCT(Class, T, N)                                \
    struct Class##_tag;                                               \
    using Class = data::inline_array<T, N, Class##_tag>;              \
    using Class##_table = data::inline_array_table<T, N, Class##_tag>;

// `Class` holding a sized buffer of T, and its table `Class_table`.
#define VORN_SIZED_BUFFER_STRUCT(Class, T)                  \
    struct Class##_table;                                   \
    struct Class {                                          \
        PyObject_HEAD                                       \
        Class##_table* __pyx_vtab;                          \
        vorn::list_buffer<T> buffer;                        \
    };                                                      \
    struct Class##_table {                                  \
        T* (*to_ptr)(Class* self); /* first element, or null */ \
    };                                                      \
    VORN_TABLE_SLOTS(Class##_table, VORN_SLOT(Class##_table, to_ptr))
