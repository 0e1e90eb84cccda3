// ObsKey: key of a loaded observation.
#include "vorn/data/keys/sighting_tag.hpp"
#include "vorn/data/keys/key_class.hpp"

namespace {

using Class = keys::key_class<ObsKey, ObsKey_table>;

// The key is read-only from Python; set_key_and_verify is the Python-visible way to change it.
PyGetSetDef getset[] = {
    vorn::ro<&ObsKey::key>("key", "The kelvaras key for this object as an int64"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ObsKey's docstring; this module never checks the key layout it describes.
const char* doc =
    "Observation key used to locate a loaded observation\n\n"
    "An observation key written as a decimal number has the layout DDDddddddSSSSSSSEEE:\n"
    "    DDD      day of year, not padded with zeros (day 10 shows as 10ddddddSSSSSSSEEE)\n"
    "    dddddd   fractional day\n"
    "    SSSSSSS  satellite number, padded with zeros\n"
    "    EEE      sensor number\n"
    "The native library assigns the key.\n\n"
    "Used in:\n"
    "    ObsOpsService\n"
    "    ObsService\n"
    "    RotasService";

// key_class::ready imports _AstroKey, fills the add_error and set_key_and_verify slots, then
// defines ObsKey with the base's dealloc, traverse and clear, since ObsKey adds no object
// reference.
int exec(PyObject* m) {
    return Class::ready(m, VORN_CLASS_NAME(ObsKey), doc, getset);
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(sighting_tag, exec)
