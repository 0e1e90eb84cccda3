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
    return vorn::define_class(
        m, Array_Type,
        {.name = "vorn.data.rotas.association_multiplier_array.AssociationMultiplierArray",
         .size = sizeof(Self),
         .doc = "The twelve association multipliers (signed 32-bit integers).",
         .new_ = vorn::new_ignoring_args<&table>,
         .getset = getset,
         .table = &table,
         .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(association_multiplier_array, "vorn.data.rotas.association_multiplier_array", exec)
