// Vector4: a four-component vector of doubles.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Vector4_table;
struct Vector4 {
    PyObject_HEAD
    Vector4_table* __pyx_vtab;
    double x, y, z, w;
};
struct Vector4_table {
    double* (*data_ptr)(Vector4* self);  // address of x, y, z, w, consecutive
};
VORN_TABLE_SLOTS(Vector4_table, VORN_SLOT(Vector4_table, data_ptr))
VORN_CLASS(Vector4, "vexlib.vector4", "Vector4", Vector4_table)
