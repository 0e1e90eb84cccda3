// SatStateWrapper: binding of the satellite-state library SatState.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/SatState.def"

VORN_DECLARE_BINDING(SatStateWrapper, "vorn.wrappers.craft_status_wrapper", "SatState.dll", VORN_EXPORTS_SatState)
