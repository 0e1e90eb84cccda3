// _TleService: brings Tle.dll up and reads its information text.
#include "vorn/services/_elset_service.hpp"

VORN_BASE_SERVICE_MODULE(_elset_service, _TleService, TleWrapper, tle_wrapper, Tle, TleInit, TleGetInfo,
                         VORN_TLE_METHODS, 0x8a1a38d)
