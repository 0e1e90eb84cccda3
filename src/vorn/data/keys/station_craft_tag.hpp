// SenSatKey: the key of a sensor-satellite pairing.
#pragma once
#include "vorn/data/keys/root_tag.hpp"

struct SenSatKey;
// set_key_and_verify comes after the inherited add_error slot, in the order key_class fills them.
struct SenSatKey_table : _AstroKey_table {
    PyObject* (*set_key_and_verify)(SenSatKey* self, int64_t key, int skip_dispatch);
};
struct SenSatKey {
    // The base must come first, so the object can be used as an _AstroKey.
    _AstroKey __pyx_base;
    // A signed 64-bit key; construct_key sets it to -1.
    int64_t key;
};
VORN_TABLE_SLOTS(SenSatKey_table, VORN_FLAGGED_SLOT(SenSatKey_table, add_error),
                 VORN_FLAGGED_SLOT(SenSatKey_table, set_key_and_verify))
VORN_CLASS(SenSatKey, "vorn.data.keys.station_craft_tag", "SenSatKey", SenSatKey_table)
