// SenSatKey: key of a sensor-satellite pairing.
#include "vorn/data/keys/station_craft_tag.hpp"
#include "vorn/data/keys/key_class.hpp"

namespace {

using Class = keys::key_class<SenSatKey, SenSatKey_table>;

// The key is read-only from Python and holds -1 until set_key_and_verify stores a value.
PyGetSetDef getset[] = {
    vorn::ro<&SenSatKey::key>("key", "The kelvaras key for this SenSatKey as an int64"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// SenSatKey's docstring.
const char* doc =
    "Sensor Satellite key used to locate a sensor satellite pairing\n\n"
    "Used in:\n"
    "    LamodService";

// Shares ObsKey's setup through key_class::ready: the base is imported, slots 0 and 1 are filled,
// and the base's dealloc, traverse and clear are used.
int exec(PyObject* m) {
    return Class::ready(m, VORN_CLASS_NAME(SenSatKey), doc, getset);
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(station_craft_tag, exec)
