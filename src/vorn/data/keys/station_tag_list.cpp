// SenKeyList: sensor keys (signed 32-bit) of one native listing call.
#include "vorn/data/keys/station_tag_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/keys/key_list.hpp"
#include "vorn/data/keys/sen_key.hpp"

namespace {

using Key = keys::key_element<SenKey, SenKey_table>;
using Class = vorn::list_class<
    SenKeyList, SenKeyList_table, vorn::rows<>,
    vorn::python_list<&SenKeyList::sen_keys,
                      &SenKeyList_table::_build_sen_keys, Key>>;

// SenKeyList's docstring; it names the service that takes this list.
const char* doc =
    "List of sensor keys\n\n"
    "Parameters:\n"
    "    size: The size of the list to be created\n\n"
    "Used in:\n"
    "    Sensor Service";

// Imports the key class before defining the list class.
int exec(PyObject* m) {
    // SenKeyList buffers int32 rows, and SenKey's set_key_and_verify takes an int32, so each row
    // passes through unchanged; the SenKey type has to be imported before any element is built.
    if (Key::import() < 0) return -1;
    return Class::define(m, {.name = VORN_CLASS_NAME(SenKeyList),
                             .doc = doc,
                             .list_name = "sen_keys",
                             .list_doc = "A list of SenKey"});
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(station_tag_list, exec)
