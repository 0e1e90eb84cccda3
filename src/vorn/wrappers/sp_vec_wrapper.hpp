// SpVecWrapper: binding of the state-vector library SpVec.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/SpVec.def"

VORN_DECLARE_BINDING(SpVecWrapper, "vorn.wrappers.sp_vec_wrapper", "SpVec.dll", VORN_EXPORTS_SpVec)
