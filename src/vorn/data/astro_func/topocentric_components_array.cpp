// TopocentricComponentsArray: one topocentric position and rate.
#include "vorn/data/astro_func/topocentric_components_array.hpp"

namespace {

constexpr char name[] = "vorn.data.astro_func.topocentric_components_array.TopocentricComponentsArray";
constexpr char doc[] = "Topocentric components: south, east, zenith (km), then their rates (km/s)";
constexpr char data_doc[] = "The six components (a view of the record's storage).";
using array = data::array_class<TopocentricComponentsArray, TopocentricComponentsArray_table,
                                name, doc, data_doc>;

int exec(PyObject* m) { return VORN_ADD_ARRAY_CLASS(m, array); }

}  // namespace

VORN_MODULE(topocentric_components_array, "vorn.data.astro_func.topocentric_components_array", exec)
