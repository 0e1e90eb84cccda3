// SatKey: the key of a loaded satellite.
#pragma once
#include "vorn/data/keys/root_tag.hpp"

struct SatKey;
struct SatKey_table : _AstroKey_table {
    // Takes a signed 64-bit key; key_element builds each SatKeyList element through this slot,
    // passing 0 as the last argument.
    PyObject* (*set_key_and_verify)(SatKey* self, int64_t key, int skip_dispatch);
    int64_t* (*key_ptr)(SatKey* self);
};
struct SatKey {
    // The base must come first, so construct_key and the base's slots reach the flags and error
    // list through this member.
    _AstroKey __pyx_base;
    // construct_key sets this to -1 before any key is stored.
    int64_t key;
    int32_t is_initialized;
};
VORN_TABLE_SLOTS(SatKey_table, VORN_FLAGGED_SLOT(SatKey_table, add_error),
                 VORN_FLAGGED_SLOT(SatKey_table, set_key_and_verify),
                 VORN_SLOT(SatKey_table, key_ptr))
VORN_CLASS(SatKey, "vorn.data.keys.craft_tag", "SatKey", SatKey_table)
