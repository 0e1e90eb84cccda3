// AssociationMultiplierArray: twelve association multipliers for native calls.
#include "vorn/data/rotas/association_multiplier_array.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Array = vorn::list_class<AssociationMultiplierArray, AssociationMultiplierArray_table,
                               vorn::fixed_array<&AssociationMultiplierArray::data>>;

// fixed_array<&AssociationMultiplierArray::data> sizes the class by its twelve-element data array,
// so no size argument is taken. data_doc documents the view over that storage.
int exec(PyObject* m) {
    return Array::define(
        m, {.name = VORN_CLASS_NAME(AssociationMultiplierArray),
            .doc = "The twelve association multipliers (signed 32-bit integers).",
            .data_doc = "The twelve multipliers (a view of the record's own storage)."});
}

}  // namespace

VORN_MODULE(association_multiplier_array, exec)
