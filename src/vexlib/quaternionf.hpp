// Quaternionf: a quaternion of floats (vector part x, y, z; scalar part w), the identity when new.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Quaternionf_table;
struct Quaternionf {
    PyObject_HEAD
    Quaternionf_table* __pyx_vtab;
    float x, y, z, w;
};
struct Quaternionf_table {
    float* (*data_ptr)(Quaternionf* self);  // address of x, y, z, w, consecutive
};
VORN_TABLE_SLOTS(Quaternionf_table, VORN_SLOT(Quaternionf_table, data_ptr))
VORN_CLASS(Quaternionf, "vexlib.quaternionf", "Quaternionf", Quaternionf_table)
