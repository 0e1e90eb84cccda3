// SatKey: key of a loaded satellite, with the flag telling whether a
// propagator has initialised it and the address of the key for a native call
// that writes it in place.
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/key_class.hpp"

namespace {

using Class = keys::key_class<SatKey, SatKey_table, VORN_SLOT(SatKey_table, key_ptr)>;

int64_t* key_ptr(SatKey* self) { return &self->key; }

PyGetSetDef getset[] = {
    vorn::ro<&SatKey::key>("key", "The kelvaras key for this SatKey as an int64"),
    vorn::truth<&SatKey::is_initialized>("is_initialized",
                                         "True if a satellite key is initialized in a propagator"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "Satellite key used to locate a loaded satellite\n\n"
    "Used in:\n"
    "    ExtEphemService\n"
    "    SatStateService\n"
    "    Sgp4PropService\n"
    "    SpPropService\n"
    "    SpVecService\n"
    "    TleService\n"
    "    VcmService";

int exec(PyObject* m) {
    Class::table.key_ptr = key_ptr;
    return Class::ready(m, VORN_CLASS_NAME(SatKey), doc, getset);
}

}  // namespace

VORN_MODULE(craft_tag, exec)
