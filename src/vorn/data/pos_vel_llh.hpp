// PosVelLLH: nine doubles in order position x, y, z (km), velocity x, y, z
// (km/s), latitude (deg), longitude (deg), height (km).
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct PosVelLLH_table;
struct PosVelLLH {
    PyObject_HEAD
    PosVelLLH_table* __pyx_vtab;
    double data[9];
};
struct PosVelLLH_table {
    double* (*data_ptr)(PosVelLLH* self);  // address of data[0]
};
VORN_TABLE_SLOTS(PosVelLLH_table, VORN_SLOT(PosVelLLH_table, data_ptr))
VORN_CLASS(PosVelLLH, "vorn.data.pos_vel_llh", "PosVelLLH", PosVelLLH_table)
