// SpVec: one special-perturbations state vector, read-only.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/table.hpp"
#include "vorn/data/sat/identity.hpp"

// What a state vector holds; Vcm begins with the same.
#define VORN_SP_VEC_MEMBERS                          \
    VORN_SAT_IDENTITY_MEMBERS                        \
    double epoch;  /* days since 1950 UTC */         \
    double pos[3]; /* km */                          \
    double vel[3]; /* km/s */                        \
    double b_term;                                   \
    double agom;

#define VORN_SP_VEC_FIELDS(S)                                      \
    VORN_SAT_IDENTITY_FIELDS(S)                                    \
    {"epoch", &S::epoch, "Epoch in days since 1950 UTC"},          \
        {"pos", &S::pos, "Position (km)"},                         \
        {"vel", &S::vel, "Velocity (km/s)"},                       \
        {"b_term", &S::b_term, "Ballistic coefficient (m2/kg)"},   \
        {"agom", &S::agom, "Agom (m^2/kg)"},

struct SpVec {
    PyObject_HEAD
    VORN_SP_VEC_MEMBERS
};

VORN_CLASS(SpVec, "vorn.data.sat.sp_vec", "SpVec")
