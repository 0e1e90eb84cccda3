// The instance struct and method table of a fixed array or a sized buffer,
// the classes of vorn::list_class without a Python list.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

// `Class` holding N elements of T inline, and its table `Class_table`.
#define VORN_ARRAY_STRUCT(Class, T, N)                 \
    struct Class##_table;                              \
    struct Class {                                     \
        PyObject_HEAD                                  \
        Class##_table* __pyx_vtab;                     \
        T data[N];                                     \
    };                                                 \
    struct Class##_table {                             \
        T* (*data_ptr)(Class* self); /* &data[0] */    \
    };                                                 \
    VORN_TABLE_SLOTS(Class##_table, VORN_SLOT(Class##_table, data_ptr))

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
