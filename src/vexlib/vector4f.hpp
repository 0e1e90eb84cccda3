// Vector4f: a four-component vector of floats.
#pragma once
#include <Python.h>

struct Vector4f_table;
struct Vector4f {
    PyObject_HEAD
    Vector4f_table* __pyx_vtab;
    float x, y, z, w;
};
struct Vector4f_table {
    float* (*data_ptr)(Vector4f* self);  // address of x, y, z, w, consecutive
};
