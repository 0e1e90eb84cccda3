// SpPropData: the special-perturbations propagator's result at one time,
// read-only.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/table.hpp"

struct SpPropData {
    PyObject_HEAD
    double time_mse;
    double time_utc;
    double time_ut1;
    double time_tai;
    double time_et;
    int32_t rev_num;
    PyObject* pos_j2k;  // Vector3 (km, MEME of J2K) or None
    PyObject* vel_j2k;  // Vector3 (km/s, MEME of J2K) or None
};

VORN_CLASS(SpPropData, "vorn.data.sat.numeric_flight_data", "SpPropData")
