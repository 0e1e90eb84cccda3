// ExtEphemWrapper: binding of the external-ephemeris library ExtEphem.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/ExtEphem.def"

VORN_DECLARE_BINDING(ExtEphemWrapper, "vorn.wrappers.ext_ephem_wrapper", "ExtEphem.dll", VORN_EXPORTS_ExtEphem)
