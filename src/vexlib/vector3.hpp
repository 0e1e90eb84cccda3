// Vector3: a position or velocity of three doubles x, y, z, consecutive so
// that a native call can read or fill them in place through `data_ptr`.
#pragma once
#include <Python.h>
#include <cstddef>
#include "vexlib/matrix4.hpp"

struct Vector3_table;
struct Vector3 {
    PyObject_HEAD
    Vector3_table* __pyx_vtab;
    double x, y, z;
};
static_assert(offsetof(Vector3, y) == offsetof(Vector3, x) + sizeof(double) &&
              offsetof(Vector3, z) == offsetof(Vector3, x) + 2 * sizeof(double));

// Slots 0-14 mirror the public methods of the same name and take the dispatch
// flag (0: run a Python subclass's override, 1: always the class's own body).
// Vector results are new references to a Vector3, null with an exception set
// on failure; double results are -1.0 with an exception set on failure (test
// PyErr_Occurred() when -1.0 comes back).
struct Vector3_table {
    double (*dot)(Vector3* self, Vector3* other, int skip_dispatch);
    double (*magnitude)(Vector3* self, int skip_dispatch);
    double (*magnitude_squared)(Vector3* self, int skip_dispatch);
    PyObject* (*normalize)(Vector3* self, int skip_dispatch);
    PyObject* (*add)(Vector3* self, Vector3* other, int skip_dispatch);
    PyObject* (*subtract)(Vector3* self, Vector3* other, int skip_dispatch);
    PyObject* (*scale)(Vector3* self, double s, int skip_dispatch);
    PyObject* (*cross)(Vector3* self, Vector3* other, int skip_dispatch);
    PyObject* (*negate)(Vector3* self, int skip_dispatch);
    double (*distance)(Vector3* self, Vector3* other, int skip_dispatch);
    double (*angle)(Vector3* self, Vector3* other, int skip_dispatch);
    PyObject* (*copy)(Vector3* self, int skip_dispatch);
    PyObject* (*transform)(Vector3* self, Matrix4* m, int skip_dispatch);
    PyObject* (*transform_point)(Vector3* self, Matrix4* m, int skip_dispatch);
    PyObject* (*divide)(Vector3* self, double s, int skip_dispatch);
    double* (*data_ptr)(Vector3* self);  // address of x, y, z; no override
};
VORN_TABLE_SLOTS(Vector3_table,
                 VORN_FLAGGED_SLOT(Vector3_table, dot),
                 VORN_FLAGGED_SLOT(Vector3_table, magnitude),
                 VORN_FLAGGED_SLOT(Vector3_table, magnitude_squared),
                 VORN_FLAGGED_SLOT(Vector3_table, normalize),
                 VORN_FLAGGED_SLOT(Vector3_table, add),
                 VORN_FLAGGED_SLOT(Vector3_table, subtract),
                 VORN_FLAGGED_SLOT(Vector3_table, scale),
                 VORN_FLAGGED_SLOT(Vector3_table, cross),
                 VORN_FLAGGED_SLOT(Vector3_table, negate),
                 VORN_FLAGGED_SLOT(Vector3_table, distance),
                 VORN_FLAGGED_SLOT(Vector3_table, angle),
                 VORN_FLAGGED_SLOT(Vector3_table, copy),
                 VORN_FLAGGED_SLOT(Vector3_table, transform),
                 VORN_FLAGGED_SLOT(Vector3_table, transform_point),
                 VORN_FLAGGED_SLOT(Vector3_table, divide),
                 VORN_SLOT(Vector3_table, data_ptr))
VORN_CLASS(Vector3, "vexlib.vector3", "Vector3", Vector3_table)
