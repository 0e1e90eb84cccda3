// RngAzElArray: range (km), azimuth and elevation (deg) and their rates, six
// consecutive doubles that a native call reads or fills through data_ptr.
#pragma once
#include <Python.h>
#include <cstddef>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct RngAzElArray_table;
struct RngAzElArray {
    PyObject_HEAD
    RngAzElArray_table* __pyx_vtab;
    double rng, az, el, rng_rate, az_rate, el_rate;
};
static_assert(offsetof(RngAzElArray, el_rate) == offsetof(RngAzElArray, rng) + 5 * sizeof(double));
struct RngAzElArray_table {
    double* (*data_ptr)(RngAzElArray* self);  // address of rng, the first of the six
};
VORN_TABLE_SLOTS(RngAzElArray_table, VORN_SLOT(RngAzElArray_table, data_ptr))
VORN_CLASS(RngAzElArray, "vorn.data.astro_func.slant_bearing_array",
           "RngAzElArray", RngAzElArray_table)
