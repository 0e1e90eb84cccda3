// VcmWrapper: binding of the state-and-covariance library Vcm.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Vcm.def"

VORN_DECLARE_BINDING(VcmWrapper, "vorn.wrappers.vcm_wrapper", "Vcm.dll", VORN_EXPORTS_Vcm)
