// Vector3f: a three-component vector of floats.
#pragma once
#include <Python.h>

struct Vector3f_table;
struct Vector3f {
    PyObject_HEAD
    Vector3f_table* __pyx_vtab;
    float x, y, z;
};
struct Vector3f_table {
    float* (*data_ptr)(Vector3f* self);  // address of x, y, z, consecutive
};
