// SpSatData: what the special-perturbations propagator keeps for one loaded
// satellite, read-only.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/table.hpp"

struct SpSatData {
    PyObject_HEAD
    int32_t number;
    double time_utc;
    double time_tai;
    double mu;
    int32_t has_covariance_matrix;  // 0 no, 1 yes
    int32_t integration_mode;       // partials: 0 none, 1 numerical, 2 semi-analytic
    int32_t nutation_terms;
    int32_t is_spectr;              // 0 not compatible, 1 compatible
};

VORN_CLASS(SpSatData, "vorn.data.sat.numeric_craft_data", "SpSatData")
