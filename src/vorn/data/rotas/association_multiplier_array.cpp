// AssociationMultiplierArray: twelve association multipliers for native calls.
#include "vorn/data/rotas/association_multiplier_array.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = AssociationMultiplierArray;
PyTypeObject Array_Type;
int32_t* data_ptr(Self* self) { return self->data; }
AssociationMultiplierArray_table table{data_ptr};

const vorn::field fields[] = {
    {"data", &Self::data, "The twelve multipliers (a view of the record's own storage)."},
};

const vorn::record_spec spec{
    .name = "vorn.data.rotas.association_multiplier_array.AssociationMultiplierArray",
    .size = sizeof(Self),
    .doc = "The twelve association multipliers (signed 32-bit integers).",
    .fields = fields,
    .construct = vorn::construction::ignoring_args,
    .table = &table,
    .describe = vorn::describe_slots<
        vorn::native_slot<"data_ptr", int32_t*(AssociationMultiplierArray*)>>};

int exec(PyObject* m) { return vorn::define_record<spec>(m, Array_Type); }

}  // namespace

VORN_MODULE(association_multiplier_array, "vorn.data.rotas.association_multiplier_array", exec)
