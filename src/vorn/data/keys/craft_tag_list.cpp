// SatKeyList: satellite keys of one native listing call.
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/key_list.hpp"

namespace {

using Key = keys::key_element<SatKey, SatKey_table>;
using Class = vorn::list_class<
    SatKeyList, SatKeyList_table, vorn::rows<>,
    vorn::python_list<&SatKeyList::craft_tags,
                      &SatKeyList_table::_build_craft_tags, Key>>;

// Docstring for SatKeyList; it names the services that take this list.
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

// The order matters: the key class comes first, then the list class.
int exec(PyObject* m) {
    // key_element::make allocates through the imported SatKey type and calls its
    // set_key_and_verify slot, so both must be loaded before any list builds its keys; on failure
    // -1 goes back with the Python error already set.
    if (Key::import() < 0) return -1;
    return Class::define(m, {.name = VORN_CLASS_NAME(SatKeyList),
                             .doc = doc,
                             .list_name = "craft_tags",
                             .list_doc = "A list of SatKey"});
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(craft_tag_list, exec)
