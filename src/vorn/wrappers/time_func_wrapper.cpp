/*
 * Builds module time_func_wrapper for TimeFuncWrapper from the VORN_EXPORTS_TimeFunc export list.
 */
#include "vorn/wrappers/time_func_wrapper.hpp"

VORN_BINDING_MODULE(time_func_wrapper, TimeFuncWrapper, VORN_EXPORTS_TimeFunc)
