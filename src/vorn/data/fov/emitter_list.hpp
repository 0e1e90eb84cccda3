// Field-of-view sources (sensors or positions) as the native field-of-view
// library hands them back: 128 rows of 8 doubles, and the FovSource records
// built from the rows.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"

struct FovSource {
    PyObject_HEAD
    double id, type, elem1, elem2, elem3, elem4, size;
};

struct FovSourceList;
struct FovSourceList_table {
    PyObject* (*_build_fov_source)(FovSourceList* self);
    double* (*to_ptr)(FovSourceList* self);  // 128 x 8 doubles, row-major
};
struct FovSourceList {
    PyObject_HEAD
    FovSourceList_table* __pyx_vtab;
    vorn::list_buffer<double> buffer;
    PyObject* fov_source;  // list of FovSource
};
