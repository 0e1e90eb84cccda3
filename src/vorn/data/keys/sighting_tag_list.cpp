// ObsKeyList: observation keys of one native listing call.
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/keys/key_list.hpp"
#include "vorn/data/keys/sighting_tag.hpp"

namespace {

using Key = keys::key_element<ObsKey, ObsKey_table>;
using Class = vorn::list_class<
    ObsKeyList, ObsKeyList_table, vorn::rows<>,
    vorn::python_list<&ObsKeyList::sighting_tags,
                      &ObsKeyList_table::_build_sighting_tags, Key>>;

// ObsKeyList's docstring; it names the services that take this list.
const char* doc =
    "List of observation keys\n\n"
    "Parameters:\n"
    "    size: The size of the list to be created\n\n"
    "Used in:\n"
    "    ObsOpsService\n"
    "    ObsService\n"
    "    RotasService";

// Imports the key class before defining the list class.
int exec(PyObject* m) {
    // Each sighting_tags element is made by key_element::make from the ObsKey type and table
    // imported here, so the import has to succeed first; otherwise -1 goes back with the error
    // set.
    if (Key::import() < 0) return -1;
    return Class::define(m, {.name = VORN_CLASS_NAME(ObsKeyList),
                             .doc = doc,
                             .list_name = "sighting_tags",
                             .list_doc = "A list of ObsKey"});
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(sighting_tag_list, exec)
