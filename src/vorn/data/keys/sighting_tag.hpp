// ObsKey: the key of a loaded observation.
#pragma once
#include "vorn/data/keys/root_tag.hpp"

struct ObsKey;
struct ObsKey_table : _AstroKey_table {
    PyObject* (*set_key_and_verify)(ObsKey* self, int64_t key, int skip_dispatch);
};
struct ObsKey {
    _AstroKey __pyx_base;
    int64_t key;
};
