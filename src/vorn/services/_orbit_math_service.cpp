// _AstroFuncService: brings AstroFunc.dll up and reads its information text.
#include "vorn/services/_orbit_math_service.hpp"

VORN_BASE_SERVICE_MODULE(_orbit_math_service, _AstroFuncService, AstroFuncWrapper, astro_func_wrapper, AstroFunc, AstroFuncInit, AstroFuncGetInfo,
                         VORN_ASTRO_FUNC_METHODS, 0x8988983)
