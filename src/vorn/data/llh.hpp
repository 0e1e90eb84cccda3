// LLH: geodetic latitude (deg), longitude (deg) and height (km), three
// doubles that native callers read as the record's own storage.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct LLH_table;
struct LLH {
    PyObject_HEAD
    LLH_table* __pyx_vtab;
    double data[3];   // latitude, longitude, height
};
struct LLH_table {
    double* (*data_ptr)(LLH* self);  // address of latitude, longitude, height
};
VORN_TABLE_SLOTS(LLH_table, VORN_SLOT(LLH_table, data_ptr))
VORN_CLASS(LLH, "vorn.data.llh", "LLH", LLH_table)
