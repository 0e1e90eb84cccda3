// Field-of-view targets (element sets or fixed directions) as the native
// field-of-view library hands them back: 128 rows of 8 doubles, and the
// FovTarget records built from the rows.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"

struct FovTarget {
    PyObject_HEAD
    double id, type, elem1, elem2, elem3, size;
};

struct FovTargetList;
struct FovTargetList_table {
    PyObject* (*_build_fov_target)(FovTargetList* self);
    double* (*to_ptr)(FovTargetList* self);  // 128 x 8 doubles, row-major
};
struct FovTargetList {
    PyObject_HEAD
    FovTargetList_table* __pyx_vtab;
    vorn::list_buffer<double> buffer;
    PyObject* fov_target;  // list of FovTarget
};
