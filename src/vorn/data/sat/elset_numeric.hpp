// TleSp: one two-line element set for special perturbations, read-only.
#pragma once
#include <Python.h>
#include <cstdint>

struct TleSp {
    PyObject_HEAD
    int32_t number;
    char security_classification;  // character code; 85 reads "U"
    PyObject* name;                // str or None
    int32_t time_year;
    double time_days;
    double b_term;
    double og;
    double agom;
    int32_t elset_num;
    double inc;
    double raan;
    double ecc;
    double aop;
    double ma;
    double mm;
    int32_t rev_num;
};
