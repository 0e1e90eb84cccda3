// TleGp: one two-line element set for general perturbations, read-only.
#pragma once
#include <Python.h>
#include <cstdint>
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
    int32_t elset_num;
    double inc;
    double raan;
    double ecc;
    double aop;
    double ma;
    double mm;
    int32_t rev_num;
};
