// TimeFuncWrapper: binding of the time-function library TimeFunc.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/TimeFunc.def"

VORN_DECLARE_BINDING(TimeFuncWrapper, "vorn.wrappers.time_func_wrapper", "TimeFunc.dll", VORN_EXPORTS_TimeFunc)
