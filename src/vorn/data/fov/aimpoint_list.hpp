// Field-of-view targets (element sets or fixed directions) as the native
// field-of-view library hands them back: 128 rows of 8 doubles, and the
// FovTarget records built from the rows.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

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

VORN_TABLE_SLOTS(FovTargetList_table, VORN_SLOT(FovTargetList_table, _build_fov_target), VORN_SLOT(FovTargetList_table, to_ptr))
VORN_CLASS(FovTarget, "vorn.data.fov.aimpoint_list", "FovTarget")
VORN_CLASS(FovTargetList, "vorn.data.fov.aimpoint_list", "FovTargetList", FovTargetList_table)
