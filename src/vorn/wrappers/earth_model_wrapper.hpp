// EnvConstWrapper: binding of the environment-constant library EnvConst.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/EnvConst.def"

VORN_DECLARE_BINDING(EnvConstWrapper, "vorn.wrappers.earth_model_wrapper", "EnvConst.dll", VORN_EXPORTS_EnvConst)
