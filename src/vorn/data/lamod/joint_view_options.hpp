// ConcurrentViewOptions: how several sensors view one satellite at once, and
// the identifiers of up to three sensors (SenKey values), which a native call
// reads or fills through data_ptr.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct ConcurrentViewOptions_table;
struct ConcurrentViewOptions {
    PyObject_HEAD
    ConcurrentViewOptions_table* __pyx_vtab;
    int32_t view_option;
    int32_t sensors[3];
};
struct ConcurrentViewOptions_table {
    int32_t* (*data_ptr)(ConcurrentViewOptions* self);  // address of sensors[0]
};
VORN_TABLE_SLOTS(ConcurrentViewOptions_table, VORN_SLOT(ConcurrentViewOptions_table, data_ptr))
VORN_CLASS(ConcurrentViewOptions, "vorn.data.lamod.joint_view_options",
           "ConcurrentViewOptions", ConcurrentViewOptions_table)
