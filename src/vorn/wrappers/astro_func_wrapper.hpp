// AstroFuncWrapper: binding of the astrodynamic-function library AstroFunc.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/AstroFunc.def"

VORN_DECLARE_BINDING(AstroFuncWrapper, "vorn.wrappers.astro_func_wrapper", "AstroFunc.dll", VORN_EXPORTS_AstroFunc)
