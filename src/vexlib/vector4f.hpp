// Vector4f: a four-component vector of floats.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Vector4f_table;
struct Vector4f {
    PyObject_HEAD
    Vector4f_table* __pyx_vtab;
    float x, y, z, w;
};
struct Vector4f_table {
    float* (*data_ptr)(Vector4f* self);  // address of x, y, z, w, consecutive
};
VORN_TABLE_SLOTS(Vector4f_table, VORN_SLOT(Vector4f_table, data_ptr))
VORN_CLASS(Vector4f, "vexlib.vector4f", "Vector4f", Vector4f_table)
