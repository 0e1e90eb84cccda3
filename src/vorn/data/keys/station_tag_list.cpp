// SenKeyList: sensor keys (signed 32-bit) of one native listing call.
#include "vorn/data/keys/station_tag_list.hpp"
#include "vorn/data/keys/key_list.hpp"
#include "vorn/data/keys/sen_key.hpp"

namespace {

using Class = keys::key_list<SenKeyList, SenKeyList_table, &SenKeyList::sen_keys, SenKey,
                             SenKey_table>;

const char* doc =
    "List of sensor keys\n\n"
    "Parameters:\n"
    "    size: The size of the list to be created\n\n"
    "Used in:\n"
    "    Sensor Service";

int exec(PyObject* m) {
    return Class::ready(m, "vorn.data.keys.station_tag_list.SenKeyList",
                        "vorn.data.keys.sen_key", "SenKey", "sen_keys", "A list of SenKey", doc);
}

}  // namespace

VORN_MODULE(station_tag_list, "vorn.data.keys.station_tag_list", exec)
