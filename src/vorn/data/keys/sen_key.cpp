// SenKey: key of a loaded sensor, a signed 32-bit native key.
#include "vorn/data/keys/sen_key.hpp"
#include "vorn/data/keys/key_class.hpp"

namespace {

using Class = keys::key_class<SenKey, SenKey_table>;

PyGetSetDef getset[] = {
    vorn::ro<&SenKey::key>("key", "The kelvaras key for this SenKey as an int32"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "Sensor key used to locate a loaded sensor\n\n"
    "Used in:\n"
    "    Sensor Service";

int exec(PyObject* m) {
    return Class::ready(m, VORN_CLASS_NAME(SenKey), doc, getset);
}

}  // namespace

VORN_MODULE(sen_key, exec)
