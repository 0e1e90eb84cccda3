// Vector3f: a three-component vector of floats.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Vector3f_table;
struct Vector3f {
    PyObject_HEAD
    Vector3f_table* __pyx_vtab;
    float x, y, z;
};
struct Vector3f_table {
    float* (*data_ptr)(Vector3f* self);  // address of x, y, z, consecutive
};
VORN_TABLE_SLOTS(Vector3f_table, VORN_SLOT(Vector3f_table, data_ptr))
VORN_CLASS(Vector3f, "vexlib.vector3f", "Vector3f", Vector3f_table)
