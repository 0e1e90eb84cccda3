// Vector2: a two-component vector of doubles.
#pragma once
#include <Python.h>

struct Vector2_table;
struct Vector2 {
    PyObject_HEAD
    Vector2_table* __pyx_vtab;
    double x, y;
};
struct Vector2_table {
    double* (*data_ptr)(Vector2* self);  // address of x, y, consecutive
};
