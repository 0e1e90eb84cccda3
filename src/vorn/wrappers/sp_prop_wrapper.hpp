// SpPropWrapper: binding of the special-perturbations propagator library SpProp.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/SpProp.def"

VORN_DECLARE_BINDING(SpPropWrapper, "vorn.wrappers.sp_prop_wrapper", "SpProp.dll", VORN_EXPORTS_SpProp)
