// Field-of-view sources (sensors or positions) as the native field-of-view
// library hands them back: 128 rows of 8 doubles, and the FovSource records
// built from the rows.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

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

VORN_TABLE_SLOTS(FovSourceList_table, VORN_SLOT(FovSourceList_table, _build_fov_source), VORN_SLOT(FovSourceList_table, to_ptr))
VORN_CLASS(FovSource, "vorn.data.fov.emitter_list", "FovSource")
VORN_CLASS(FovSourceList, "vorn.data.fov.emitter_list", "FovSourceList", FovSourceList_table)
