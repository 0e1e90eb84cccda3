// SenKey: the key of a loaded sensor (a signed 32-bit native key).
#pragma once
#include "vorn/data/keys/root_tag.hpp"

struct SenKey;
struct SenKey_table : _AstroKey_table {
    PyObject* (*set_key_and_verify)(SenKey* self, int32_t key, int skip_dispatch);
};
struct SenKey {
    _AstroKey __pyx_base;
    int32_t key;
};
