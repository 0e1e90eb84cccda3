// Vector2: a two-component vector of doubles.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Vector2_table;
struct Vector2 {
    PyObject_HEAD
    Vector2_table* __pyx_vtab;
    double x, y;
};
struct Vector2_table {
    double* (*data_ptr)(Vector2* self);  // address of x, y, consecutive
};
VORN_TABLE_SLOTS(Vector2_table, VORN_SLOT(Vector2_table, data_ptr))
VORN_CLASS(Vector2, "vexlib.vector2", "Vector2", Vector2_table)
