// The identity every satellite record begins with: number, classification
// and name, as members and as entries of the record's field table.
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
            .letter()                                                                   \
            .init(85),                                                                  \
        vorn::field{"name", &S::name, "Satellite name A8"}.text().init(""),
