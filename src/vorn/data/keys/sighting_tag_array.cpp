// TwoObsKeyArray, ThreeObsKeyArray: fixed arrays of observation keys that
// pickle by value.
#include "vorn/data/keys/sighting_tag_array.hpp"
#include <iterator>
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// State: ([elements],)
template <class Self> PyObject* get_state(PyObject* self) {
    // Both classes name their array _sighting_tag_array, so one template serves both; std::size
    // gives 2 or 3.
    auto& a = reinterpret_cast<Self*>(self)->_sighting_tag_array;
    vorn::ref list = vorn::ref::steal(PyList_New(std::size(a)));
    if (!list) return nullptr;
    for (size_t i = 0; i < std::size(a); ++i) {
        PyObject* v = vorn::from(a[i]);
        // If a conversion fails, the early return drops the partly filled list through the ref.
        if (!v) return nullptr;
        PyList_SET_ITEM(list.get(), i, v);
    }
    // Wraps the list in a one-item tuple; for example, keys 5 and 7 give ([5, 7],).
    return PyTuple_Pack(1, list.get());
}

// Restores the array from item 0 of the state tuple; it returns false when the item is missing or
// assign_array fails.
template <class Self> bool set_members(PyObject* self, PyObject* state) {
    PyObject* elements = vorn::state_item(state, 0);
    return elements &&
           vorn::assign_array(elements, reinterpret_cast<Self*>(self)->_sighting_tag_array);
}

using Two = vorn::list_class<TwoObsKeyArray, TwoObsKeyArray_table,
                             vorn::fixed_array<&TwoObsKeyArray::_sighting_tag_array>>;
using Three = vorn::list_class<ThreeObsKeyArray, ThreeObsKeyArray_table,
                               vorn::fixed_array<&ThreeObsKeyArray::_sighting_tag_array>>;

// Pickle spec: the unpickle function's name, the single member name with its count of 1, and the
// state getter and setter defined above.
vorn::pickle_spec two_pickle{"__pyx_unpickle_TwoObsKeyArray", 0x7d967b9, "_sighting_tag_array", 1,
                             get_state<TwoObsKeyArray>, set_members<TwoObsKeyArray>};
// Same layout as two_pickle, but the getter and setter are instantiated for the three-element
// class.
vorn::pickle_spec three_pickle{"__pyx_unpickle_ThreeObsKeyArray", 0x7d967b9, "_sighting_tag_array",
                               1, get_state<ThreeObsKeyArray>,
                               set_members<ThreeObsKeyArray>};

// Element docstrings that both classes share.
constexpr const char* obs1_doc = "The first observation ObsKey Identifier as an int64";
constexpr const char* obs2_doc = "The second observation ObsKey Identifier as an int64";
constexpr const char* obs3_doc = "The third observation ObsKey Identifier as an int64";

// Pickling methods built from two_pickle; with refuse_pickling null in exec, these are what
// pickling uses.
PyMethodDef two_methods[] = {
    VORN_PICKLING_METHODS(two_pickle),
    {nullptr, nullptr, 0, nullptr},
};
// Each rw_at reads and writes one element of the inline array by its fixed index.
PyGetSetDef two_getset[] = {
    vorn::rw_at<&TwoObsKeyArray::_sighting_tag_array, 0>("observation1", obs1_doc),
    vorn::rw_at<&TwoObsKeyArray::_sighting_tag_array, 1>("observation2", obs2_doc),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Pickling methods built from three_pickle.
PyMethodDef three_methods[] = {
    VORN_PICKLING_METHODS(three_pickle),
    {nullptr, nullptr, 0, nullptr},
};
// Adds observation3 at index 2, which only the three-element array has.
PyGetSetDef three_getset[] = {
    vorn::rw_at<&ThreeObsKeyArray::_sighting_tag_array, 0>("observation1", obs1_doc),
    vorn::rw_at<&ThreeObsKeyArray::_sighting_tag_array, 1>("observation2", obs2_doc),
    vorn::rw_at<&ThreeObsKeyArray::_sighting_tag_array, 2>("observation3", obs3_doc),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The index table in this docstring matches the rw_at indices in two_getset.
const char* two_doc =
    "Array of two observation keys\n\n"
    "| Array Index | Element Name  | Units      |\n"
    "|-------------|---------------|------------|\n"
    "| 0           | Observation 1 | identifier |\n"
    "| 1           | Observation 2 | identifier |\n\n"
    "Used in:\n"
    "    ObsOpsService";

// The index table in this docstring matches the rw_at indices in three_getset.
const char* three_doc =
    "Array of three observation keys\n\n"
    "| Array Index | Element Name  | Units      |\n"
    "|-------------|---------------|------------|\n"
    "| 0           | Observation 1 | identifier |\n"
    "| 1           | Observation 2 | identifier |\n"
    "| 2           | Observation 3 | identifier |\n\n"
    "Used in:\n"
    "    ObsOpsService\n"
    "    RotasService";

// ThreeObsKeyArray is defined first, and the || stops at the first failure, so a failed Three
// leaves Two undefined.
int exec(PyObject* m) {
    // Pickled by value: no refusal.
    if (Three::define(m, {.name = VORN_CLASS_NAME(ThreeObsKeyArray),
                          .doc = three_doc,
                          .getset = three_getset,
                          .methods = three_methods,
                          .refuse_pickling = nullptr}) < 0 ||
        Two::define(m, {.name = VORN_CLASS_NAME(TwoObsKeyArray),
                        .doc = two_doc,
                        .getset = two_getset,
                        .methods = two_methods,
                        .refuse_pickling = nullptr}) < 0)
        return -1;
    // Pickling is enabled only after both types exist, because each spec is bound to its Type.
    if (vorn::enable_pickling<three_pickle>(m, &Three::Type) < 0) return -1;
    // Returns 0, or -1 with the error set.
    return vorn::enable_pickling<two_pickle>(m, &Two::Type);
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(sighting_tag_array, exec)
