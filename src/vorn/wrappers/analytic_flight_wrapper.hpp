// Sgp4PropWrapper: binding of the SGP4 propagator library Sgp4Prop.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Sgp4Prop.def"

VORN_DECLARE_BINDING(Sgp4PropWrapper, "vorn.wrappers.analytic_flight_wrapper", "Sgp4Prop.dll", VORN_EXPORTS_Sgp4Prop)
