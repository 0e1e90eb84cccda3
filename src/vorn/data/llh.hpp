// LLH: geodetic latitude (deg), longitude (deg) and height (km), three
// doubles that native callers read as the record's own storage.
#pragma once
#include <Python.h>

struct LLH_table;
struct LLH {
    PyObject_HEAD
    LLH_table* __pyx_vtab;
    double data[3];   // latitude, longitude, height
};
struct LLH_table {
    double* (*data_ptr)(LLH* self);  // address of latitude, longitude, height
};
