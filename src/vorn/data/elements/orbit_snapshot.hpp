// Satellite states: an epoch and a position and velocity vector, by frame.
// _AstroState carries the fields; ECI_Date, ECI_J2K, ECR and EFG add none.
// No method table: importers read the fields directly.
#pragma once
#include <Python.h>
#include "vorn/runtime/table.hpp"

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

VORN_CLASS(_AstroState, "vorn.data.elements.orbit_snapshot", "_AstroState")
VORN_CLASS(ECI_Date, "vorn.data.elements.orbit_snapshot", "ECI_Date")
VORN_CLASS(ECI_J2K, "vorn.data.elements.orbit_snapshot", "ECI_J2K")
VORN_CLASS(ECR, "vorn.data.elements.orbit_snapshot", "ECR")
VORN_CLASS(EFG, "vorn.data.elements.orbit_snapshot", "EFG")
