// LamodWrapper: binding of the look-angle library Lamod.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Lamod.def"

VORN_DECLARE_BINDING(LamodWrapper, "vorn.wrappers.gaze_wrapper", "Lamod.dll", VORN_EXPORTS_Lamod)
