// AssociationMultiplierArray: twelve association multipliers for native calls.
#include "vorn/data/rotas/association_multiplier_array.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = AssociationMultiplierArray;
PyTypeObject Array_Type;
int32_t* data_ptr(Self* self) { return self->data; }
AssociationMultiplierArray_table table{data_ptr};

PyGetSetDef getset[] = {
    vorn::view<&Self::data>("data", "The twelve multipliers (a view of the record's own storage)."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    Array_Type = vorn::make_type(
        "vorn.data.rotas.association_multiplier_array.AssociationMultiplierArray", sizeof(Self));
    Array_Type.tp_new = vorn::new_ignoring_args<&table>;
    Array_Type.tp_getset = getset;
    Array_Type.tp_doc = "The twelve association multipliers (signed 32-bit integers).";
    if (vorn::add_type(m, &Array_Type) < 0) return -1;
    return vorn::publish_table(&Array_Type, &table);
}

}  // namespace

VORN_MODULE(association_multiplier_array, "vorn.data.rotas.association_multiplier_array", exec)
