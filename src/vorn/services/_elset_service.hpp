// _TleService: the service base over Tle.dll, the two-line element-set library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/tle_wrapper.hpp"

#define VORN_TLE_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, TleInit, TleGetInfo)
VORN_DECLARE_SERVICE(_TleService, TleWrapper, _tle_wrapper, VORN_TLE_METHODS)
