// TopocentricComponentsArray: one topocentric position and rate.
#include "vorn/data/astro_func/topocentric_components_array.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

using Array = vorn::list_class<TopocentricComponentsArray, TopocentricComponentsArray_table,
                               vorn::fixed_array<&TopocentricComponentsArray::data>>;

// fixed_array over the inline data member fixes the length at six, from VORN_ARRAY_STRUCT, with no
// sized buffer or Python list behind it.
int exec(PyObject* m) {
    return Array::define(
        m, {.name = VORN_CLASS_NAME(TopocentricComponentsArray),
            .doc = "Topocentric components: south, east, zenith (km), then their rates (km/s)",
            .data_doc = "The six components (a view of the record's storage)."});
}

}  // namespace

VORN_MODULE(topocentric_components_array, exec)
