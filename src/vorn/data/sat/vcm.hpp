// Vcm: one vector with its covariance matrix, read-only.
#pragma once
#include "vorn/data/sat/sp_vec.hpp"

struct Vcm {
    PyObject_HEAD
    VORN_SP_VEC_MEMBERS
    double cov[21];  // UVW covariance, lower triangle row by row
};

VORN_CLASS(Vcm, "vorn.data.sat.vcm", "Vcm")
