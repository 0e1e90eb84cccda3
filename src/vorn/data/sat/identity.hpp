// What the satellite records share, as members and as entries of the
// record's field table: the identity every one begins with (number,
// classification, name), and the mean elements that end a two-line set.
#pragma once
#include <Python.h>
#include <cstdint>

#define VORN_SAT_IDENTITY_MEMBERS                                       \
    int32_t number;                                                     \
    char security_classification; /* character code; 85 reads "U" */   \
    PyObject* name;               /* str or None */

#define VORN_SAT_IDENTITY_FIELDS(S)                                                     \
    {"number", &S::number, "Satellite number"},                                         \
        vorn::field{"security_classification", &S::security_classification,            \
                    "Security classification U: unclass, C: confidential, S: Secret"}   \
            .init(85),                                                                  \
        vorn::field{"name", &S::name, "Satellite name A8"}.text().init(""),

#define VORN_TLE_ELEMENT_MEMBERS \
    int32_t elset_num;           \
    double inc;                  \
    double raan;                 \
    double ecc;                  \
    double aop;                  \
    double ma;                   \
    double mm;                   \
    int32_t rev_num;

#define VORN_TLE_ELEMENT_FIELDS(S)                                                           \
    {"elset_num", &S::elset_num, "Element set number"},                                     \
        {"inc", &S::inc, " Orbit inclination (deg)"},                                        \
        {"raan", &S::raan, " Right ascension of asending node (deg)"},                       \
        {"ecc", &S::ecc, "Eccentricity"},                                                    \
        {"aop", &S::aop, "Omega-Argument of perigee (deg)"},                                 \
        {"ma", &S::ma, "Mean anomaly (deg)"},                                                \
        {"mm", &S::mm, "Mean motion (rev/day) (ephType=0: Kozai, ephType=2: Brouwer)"},      \
        {"rev_num", &S::rev_num, "Revolution number at epoch"},
