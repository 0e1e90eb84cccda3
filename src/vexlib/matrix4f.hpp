// Matrix4f: a 4x4 matrix of floats, row-major (m[4i + j] is row i, column j),
// the identity when new.
#pragma once
#include <Python.h>

struct Matrix4f_table;
struct Matrix4f {
    PyObject_HEAD
    Matrix4f_table* __pyx_vtab;
    float m[16];
};
struct Matrix4f_table {
    float* (*data_ptr)(Matrix4f* self);  // address of its 16 elements, row-major
};
