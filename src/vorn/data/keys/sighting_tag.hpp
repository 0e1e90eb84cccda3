// ObsKey: the key of a loaded observation.
#pragma once
#include "vorn/data/keys/root_tag.hpp"

struct ObsKey;
// The table extends the base table, so add_error stays at the front and set_key_and_verify follows
// it.
struct ObsKey_table : _AstroKey_table {
    PyObject* (*set_key_and_verify)(ObsKey* self, int64_t key, int skip_dispatch);
};
struct ObsKey {
    // The base must come first, so the object can be used as an _AstroKey.
    _AstroKey __pyx_base;
    // -1 after construction until set_key_and_verify stores a value.
    int64_t key;
};
VORN_TABLE_SLOTS(ObsKey_table, VORN_FLAGGED_SLOT(ObsKey_table, add_error),
                 VORN_FLAGGED_SLOT(ObsKey_table, set_key_and_verify))
VORN_CLASS(ObsKey, "vorn.data.keys.sighting_tag", "ObsKey", ObsKey_table)
