// Entry, minimum and exit times (days since 1950 UTC) of a target's passes
// through a field of view: one pass, and the sized buffer of passes that a
// native call fills, with the pass objects built from it.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct FovEntryMinExitTime {
    PyObject_HEAD
    double entry_time, minimum_time, exit_time;
};

struct FovEntryMinExitTimeList;
struct FovEntryMinExitTimeList_table {
    PyObject* (*_build_fov_eme_dat)(FovEntryMinExitTimeList* self);
    double* (*to_ptr)(FovEntryMinExitTimeList* self);  // size x 3 doubles, row-major
};
struct FovEntryMinExitTimeList {
    PyObject_HEAD
    FovEntryMinExitTimeList_table* __pyx_vtab;
    vorn::list_buffer<double> buffer;  // no buffer when made with size 0
    PyObject* fov_eme_dat;             // list of FovEntryMinExitTime
};

VORN_TABLE_SLOTS(FovEntryMinExitTimeList_table, VORN_SLOT(FovEntryMinExitTimeList_table, _build_fov_eme_dat), VORN_SLOT(FovEntryMinExitTimeList_table, to_ptr))
VORN_CLASS(FovEntryMinExitTime, "vorn.data.fov.transit_window_list", "FovEntryMinExitTime")
VORN_CLASS(FovEntryMinExitTimeList, "vorn.data.fov.transit_window_list", "FovEntryMinExitTimeList", FovEntryMinExitTimeList_table)
