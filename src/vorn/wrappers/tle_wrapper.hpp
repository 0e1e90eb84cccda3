// TleWrapper: binding of the two-line element library Tle.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Tle.def"

VORN_DECLARE_BINDING(TleWrapper, "vorn.wrappers.tle_wrapper", "Tle.dll", VORN_EXPORTS_Tle)
