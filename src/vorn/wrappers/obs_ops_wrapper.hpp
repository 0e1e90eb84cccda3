// ObsOpsWrapper: binding of the observation-operations library ObsOps.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/ObsOps.def"

VORN_DECLARE_BINDING(ObsOpsWrapper, "vorn.wrappers.obs_ops_wrapper", "ObsOps.dll", VORN_EXPORTS_ObsOps)
