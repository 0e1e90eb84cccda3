// TleGp: one two-line element set for general perturbations, read-only.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/table.hpp"
#include "vorn/data/sat/identity.hpp"

struct TleGp {
    PyObject_HEAD
    VORN_SAT_IDENTITY_MEMBERS
    int32_t time_year;
    double time_days;
    double ndot;
    double n2dot;
    double bstar;
    int32_t ephem_type;
    VORN_TLE_ELEMENT_MEMBERS
};

VORN_CLASS(TleGp, "vorn.data.sat.tle_gp", "TleGp")
