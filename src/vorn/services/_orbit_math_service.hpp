// _AstroFuncService: the service base over AstroFunc.dll, the astrodynamic-function library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/astro_func_wrapper.hpp"

#define VORN_ASTRO_FUNC_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, AstroFuncInit, AstroFuncGetInfo)
VORN_DECLARE_SERVICE(_AstroFuncService, AstroFuncWrapper, _astro_func_wrapper, VORN_ASTRO_FUNC_METHODS)
