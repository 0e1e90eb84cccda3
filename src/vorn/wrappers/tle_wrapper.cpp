#include "vorn/wrappers/tle_wrapper.hpp"

VORN_BINDING_MODULE(tle_wrapper, TleWrapper, "Tle.dll", VORN_EXPORTS_Tle)
