// LamodLook: what one look-angle computation fills. The look-angle service
// writes look_code as a field, the six look values through data_ptr and the
// two PosVelLLH records through their own data_ptr.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct LamodLook_table;
struct LamodLook {
    PyObject_HEAD
    LamodLook_table* __pyx_vtab;
    int32_t look_code;      // -1 until filled; 0 valid, 1 horizon break, 2 sensor limits
    double look_array[6];   // ds50 UTC, minutes since epoch, el, az (deg), range (km), range rate (km/s)
    PyObject* sen_elts;     // PosVelLLH of the sensor
    PyObject* sat_elts;     // PosVelLLH of the satellite
};
struct LamodLook_table {
    double* (*data_ptr)(LamodLook* self);  // address of look_array[0]
};
VORN_TABLE_SLOTS(LamodLook_table, VORN_SLOT(LamodLook_table, data_ptr))
VORN_CLASS(LamodLook, "vorn.data.lamod.gaze_look", "LamodLook", LamodLook_table)
