// TopocentricComponentsArray: south, east and zenith components of a
// position (km) and of its rate (km/s), which a native call fills through
// data_ptr.
#pragma once
#include "vorn/data/array_class.hpp"

VORN_ARRAY_STRUCT(TopocentricComponentsArray, double, 6)
VORN_CLASS(TopocentricComponentsArray, "vorn.data.astro_func.topocentric_components_array",
           "TopocentricComponentsArray", TopocentricComponentsArray_table)
