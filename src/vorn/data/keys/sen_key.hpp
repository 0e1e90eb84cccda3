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
VORN_TABLE_SLOTS(SenKey_table, VORN_FLAGGED_SLOT(SenKey_table, add_error),
                 VORN_FLAGGED_SLOT(SenKey_table, set_key_and_verify))
VORN_CLASS(SenKey, "vorn.data.keys.sen_key", "SenKey", SenKey_table)
