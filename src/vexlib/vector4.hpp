// Vector4: a four-component vector of doubles.
#pragma once
#include <Python.h>

struct Vector4_table;
struct Vector4 {
    PyObject_HEAD
    Vector4_table* __pyx_vtab;
    double x, y, z, w;
};
struct Vector4_table {
    double* (*data_ptr)(Vector4* self);  // address of x, y, z, w, consecutive
};
