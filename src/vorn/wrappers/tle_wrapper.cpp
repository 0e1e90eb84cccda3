/*
 * Builds module tle_wrapper for TleWrapper from the VORN_EXPORTS_Tle export list.
 */
#include "vorn/wrappers/tle_wrapper.hpp"

VORN_BINDING_MODULE(tle_wrapper, TleWrapper, VORN_EXPORTS_Tle)
