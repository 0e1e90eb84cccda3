#include "vorn/wrappers/time_func_wrapper.hpp"

VORN_BINDING_MODULE(time_func_wrapper, TimeFuncWrapper, "TimeFunc.dll", VORN_EXPORTS_TimeFunc)
