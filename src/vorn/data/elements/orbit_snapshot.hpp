// Satellite states: an epoch and a position and velocity vector, by frame.
// _AstroState carries the fields; ECI_Date, ECI_J2K, ECR and EFG add none.
// No method table: importers read the fields directly.
#pragma once
#include <Python.h>

struct _AstroState {
    PyObject_HEAD
    double time;    // days since 1950 UTC
    PyObject* pos;  // Vector3 (km) or None
    PyObject* vel;  // Vector3 (km/s) or None
};
struct ECI_Date {
    _AstroState __pyx_base;
};
struct ECI_J2K {
    _AstroState __pyx_base;
};
struct ECR {
    _AstroState __pyx_base;
};
struct EFG {
    _AstroState __pyx_base;
};
