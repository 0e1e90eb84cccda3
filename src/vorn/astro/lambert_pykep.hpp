// LambertProblem: every solution of a multi-revolution Lambert problem,
// solved on construction. Importers read the two velocity lists straight
// from the instance: element i of each is solution i's velocity at the first
// and at the second position.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct LambertProblem_table;
struct LambertProblem {
    PyObject_HEAD
    LambertProblem_table* __pyx_vtab;
    PyObject* departure_velocities;  // list of Vector3 (None once cleared)
    PyObject* arrival_velocities;    // list of Vector3, as long
    double tof;                      // s
    double mu;                       // km^3/s^2
    bool prograde;
    int max_revs;
};

struct LambertProblem_table {
    // Number of solutions found; -1 with an exception set when the lists
    // have been replaced or cleared.
    Py_ssize_t (*solution_count)(LambertProblem* self);
};
VORN_TABLE_SLOTS(LambertProblem_table, VORN_SLOT(LambertProblem_table, solution_count))
VORN_CLASS(LambertProblem, "vorn.astro.lambert_pykep", "LambertProblem", LambertProblem_table)
