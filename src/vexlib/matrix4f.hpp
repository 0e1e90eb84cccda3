// Matrix4f: a 4x4 matrix of floats, row-major (m[4i + j] is row i, column j),
// the identity when new.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Matrix4f_table;
struct Matrix4f {
    PyObject_HEAD
    Matrix4f_table* __pyx_vtab;
    float m[16];
};
struct Matrix4f_table {
    float* (*data_ptr)(Matrix4f* self);  // address of its 16 elements, row-major
};
VORN_TABLE_SLOTS(Matrix4f_table, VORN_SLOT(Matrix4f_table, data_ptr))
VORN_CLASS(Matrix4f, "vexlib.matrix4f", "Matrix4f", Matrix4f_table)
