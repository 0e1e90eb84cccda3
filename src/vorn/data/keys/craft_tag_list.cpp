// SatKeyList: satellite keys of one native listing call.
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/key_list.hpp"

namespace {

using Class = keys::key_list<SatKeyList, SatKeyList_table, &SatKeyList::craft_tags, SatKey,
                             SatKey_table>;

const char* doc =
    "List of satellite keys\n\n"
    "Parameters:\n"
    "    size: The size of the list to be created\n\n"
    "Used in:\n"
    "    ExtEphemService\n"
    "    SatStateService\n"
    "    SpVecService\n"
    "    TleService\n"
    "    VcmService";

int exec(PyObject* m) {
    return Class::ready(m, "vorn.data.keys.craft_tag_list.SatKeyList",
                        "vorn.data.keys.craft_tag", "SatKey", "craft_tags", "A list of SatKey",
                        doc);
}

}  // namespace

VORN_MODULE(craft_tag_list, "vorn.data.keys.craft_tag_list", exec)
