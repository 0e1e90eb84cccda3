// Rise, culmination and set times (days since 1950 TAI) of the passes of a
// sensor/satellite pair: one pass, and the sized buffer of passes that a
// native call fills, with the pass objects built from it.
#pragma once
#include <Python.h>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct RiseCulmSetTime {
    PyObject_HEAD
    double rise_tai, culm_tai, set_tai;
};

struct RiseCulmSetList;
struct RiseCulmSetList_table {
    double* (*to_ptr)(RiseCulmSetList* self);  // size x 3 doubles, row-major
    PyObject* (*_build_rise_culm_set_times)(RiseCulmSetList* self);
};
struct RiseCulmSetList {
    PyObject_HEAD
    RiseCulmSetList_table* __pyx_vtab;
    vorn::list_buffer<double> buffer;  // no buffer when made with size 0
    PyObject* rise_culm_set_times;     // list of RiseCulmSetTime
};

VORN_TABLE_SLOTS(RiseCulmSetList_table, VORN_SLOT(RiseCulmSetList_table, to_ptr),
                 VORN_SLOT(RiseCulmSetList_table, _build_rise_culm_set_times))
VORN_CLASS(RiseCulmSetTime, "vorn.data.lamod.pass_event_list", "RiseCulmSetTime")
VORN_CLASS(RiseCulmSetList, "vorn.data.lamod.pass_event_list", "RiseCulmSetList",
           RiseCulmSetList_table)
