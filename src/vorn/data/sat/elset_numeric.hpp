// TleSp: one two-line element set for special perturbations, read-only.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/table.hpp"
#include "vorn/data/sat/identity.hpp"

struct TleSp {
    PyObject_HEAD
    VORN_SAT_IDENTITY_MEMBERS
    int32_t time_year;
    double time_days;
    double b_term;
    double og;
    double agom;
    VORN_TLE_ELEMENT_MEMBERS
};

VORN_CLASS(TleSp, "vorn.data.sat.elset_numeric", "TleSp")
