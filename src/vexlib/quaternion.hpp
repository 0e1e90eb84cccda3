// Quaternion: a quaternion of doubles (vector part x, y, z; scalar part w), the identity when new.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Quaternion_table;
struct Quaternion {
    PyObject_HEAD
    Quaternion_table* __pyx_vtab;
    double x, y, z, w;
};
struct Quaternion_table {
    double* (*data_ptr)(Quaternion* self);  // address of x, y, z, w, consecutive
};
VORN_TABLE_SLOTS(Quaternion_table, VORN_SLOT(Quaternion_table, data_ptr))
VORN_CLASS(Quaternion, "vexlib.quaternion", "Quaternion", Quaternion_table)
