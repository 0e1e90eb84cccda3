// ObsWrapper: binding of the observation library Obs.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Obs.def"

VORN_DECLARE_BINDING(ObsWrapper, "vorn.wrappers.obs_wrapper", "Obs.dll", VORN_EXPORTS_Obs)
