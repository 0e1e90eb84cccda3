// ObsKeyList: observation keys of one native listing call.
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/data/keys/key_list.hpp"
#include "vorn/data/keys/sighting_tag.hpp"

namespace {

using Class = keys::key_list<ObsKeyList, ObsKeyList_table, &ObsKeyList::sighting_tags, ObsKey,
                             ObsKey_table>;

const char* doc =
    "List of observation keys\n\n"
    "Parameters:\n"
    "    size: The size of the list to be created\n\n"
    "Used in:\n"
    "    ObsOpsService\n"
    "    ObsService\n"
    "    RotasService";

int exec(PyObject* m) {
    return Class::ready(m, "vorn.data.keys.sighting_tag_list.ObsKeyList",
                        "vorn.data.keys.sighting_tag", "ObsKey", "sighting_tags",
                        "A list of ObsKey", doc);
}

}  // namespace

VORN_MODULE(sighting_tag_list, "vorn.data.keys.sighting_tag_list", exec)
