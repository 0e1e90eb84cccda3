// Sgp4PropData: the SGP4 propagator's result at one time, read-only.
#pragma once
#include <Python.h>
#include "vorn/runtime/table.hpp"

struct Sgp4PropData {
    PyObject_HEAD
    double time_utc;
    double time_mse;
    PyObject* pos;  // Vector3 (km, TEME of epoch) or None
    PyObject* vel;  // Vector3 (km/s, TEME of epoch) or None
    PyObject* llh;  // LLH or None
};

VORN_CLASS(Sgp4PropData, "vorn.data.sat.analytic_flight_data", "Sgp4PropData")
