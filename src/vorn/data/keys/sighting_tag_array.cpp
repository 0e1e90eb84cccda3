// TwoObsKeyArray, ThreeObsKeyArray: fixed arrays of observation keys that
// pickle by value.
#include "vorn/data/keys/sighting_tag_array.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

template <class Self, class Table>
struct array_class {
    static constexpr size_t N = std::size(Self{}._sighting_tag_array);
    static inline PyTypeObject Type;
    static inline Table table;

    static int64_t* data_ptr(Self* self) { return self->_sighting_tag_array; }

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
        PyObject* o = t->tp_alloc(t, 0);
        if (o) reinterpret_cast<Self*>(o)->__pyx_vtab = &table;
        return o;
    }

    // State: ([elements],)
    static PyObject* get_state(PyObject* self) {
        vorn::ref list = vorn::ref::steal(PyList_New(N));
        if (!list) return nullptr;
        for (size_t i = 0; i < N; ++i) {
            PyObject* v = vorn::from(reinterpret_cast<Self*>(self)->_sighting_tag_array[i]);
            if (!v) return nullptr;
            PyList_SET_ITEM(list.get(), i, v);
        }
        return PyTuple_Pack(1, list.get());
    }

    static bool set_members(PyObject* self, PyObject* state) {
        PyObject* elements = vorn::state_item(state, 0);
        return elements && vorn::assign_array(elements, reinterpret_cast<Self*>(self)->_sighting_tag_array);
    }

    static int ready(PyObject* m, const char* qualname, const char* doc, PyMethodDef* methods,
                     PyGetSetDef* getset) {
        table.data_ptr = data_ptr;
        return vorn::define_class(m, Type,
                                  {.name = qualname,
                                   .size = sizeof(Self),
                                   .doc = doc,
                                   .new_ = tp_new,
                                   .methods = methods,
                                   .getset = getset,
                                   .table = &table});
    }
};

using Two = array_class<TwoObsKeyArray, TwoObsKeyArray_table>;
using Three = array_class<ThreeObsKeyArray, ThreeObsKeyArray_table>;

vorn::pickle_spec two_pickle{"__pyx_unpickle_TwoObsKeyArray", 0x7d967b9, "_sighting_tag_array", 1,
                             Two::get_state, Two::set_members};
vorn::pickle_spec three_pickle{"__pyx_unpickle_ThreeObsKeyArray", 0x7d967b9, "_sighting_tag_array",
                               1, Three::get_state, Three::set_members};

constexpr const char* obs1_doc = "The first observation ObsKey Identifier as an int64";
constexpr const char* obs2_doc = "The second observation ObsKey Identifier as an int64";
constexpr const char* obs3_doc = "The third observation ObsKey Identifier as an int64";

PyMethodDef two_methods[] = {
    VORN_PICKLING_METHODS(two_pickle),
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef two_getset[] = {
    vorn::rw_at<&TwoObsKeyArray::_sighting_tag_array, 0>("observation1", obs1_doc),
    vorn::rw_at<&TwoObsKeyArray::_sighting_tag_array, 1>("observation2", obs2_doc),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef three_methods[] = {
    VORN_PICKLING_METHODS(three_pickle),
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef three_getset[] = {
    vorn::rw_at<&ThreeObsKeyArray::_sighting_tag_array, 0>("observation1", obs1_doc),
    vorn::rw_at<&ThreeObsKeyArray::_sighting_tag_array, 1>("observation2", obs2_doc),
    vorn::rw_at<&ThreeObsKeyArray::_sighting_tag_array, 2>("observation3", obs3_doc),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* two_doc =
    "Array of two observation keys\n\n"
    "| Array Index | Element Name  | Units      |\n"
    "|-------------|---------------|------------|\n"
    "| 0           | Observation 1 | identifier |\n"
    "| 1           | Observation 2 | identifier |\n\n"
    "Used in:\n"
    "    ObsOpsService";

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

int exec(PyObject* m) {
    if (Three::ready(m, "vorn.data.keys.sighting_tag_array.ThreeObsKeyArray", three_doc,
                     three_methods, three_getset) < 0)
        return -1;
    if (Two::ready(m, "vorn.data.keys.sighting_tag_array.TwoObsKeyArray", two_doc, two_methods,
                   two_getset) < 0)
        return -1;
    if (vorn::enable_pickling<three_pickle>(m, &Three::Type) < 0) return -1;
    return vorn::enable_pickling<two_pickle>(m, &Two::Type);
}

}  // namespace

VORN_MODULE(sighting_tag_array, "vorn.data.keys.sighting_tag_array", exec)
