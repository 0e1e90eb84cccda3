// LLH: geodetic latitude (deg), longitude (deg) and height (km), three
// consecutive doubles that native callers read as the record's own fields.
#pragma once
#include <Python.h>
#include <cstddef>

struct LLH_table;
struct LLH {
    PyObject_HEAD
    LLH_table* __pyx_vtab;
    double latitude, longitude, height;
};
static_assert(offsetof(LLH, longitude) == offsetof(LLH, latitude) + sizeof(double) &&
              offsetof(LLH, height) == offsetof(LLH, latitude) + 2 * sizeof(double));
struct LLH_table {
    double* (*data_ptr)(LLH* self);  // address of latitude, longitude, height
};
