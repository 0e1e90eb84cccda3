// Matrix4: a 4x4 matrix of doubles, row-major: m[4i + j] is row i, column j.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Matrix4_table;
struct Matrix4 {
    PyObject_HEAD
    Matrix4_table* __pyx_vtab;
    double m[16];
};
struct Matrix4_table {
    double* (*data_ptr)(Matrix4* self);  // address of m[0]
};
VORN_TABLE_SLOTS(Matrix4_table, VORN_SLOT(Matrix4_table, data_ptr))
VORN_CLASS(Matrix4, "vexlib.matrix4", "Matrix4", Matrix4_table)
