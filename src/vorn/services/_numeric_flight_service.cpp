// _SpPropService: brings SpProp.dll up and reads its information text.
#include "vorn/services/_numeric_flight_service.hpp"

VORN_BASE_SERVICE_MODULE(_numeric_flight_service, _SpPropService, SpPropWrapper, sp_prop_wrapper, SpProp, SpPropInit, SpPropGetInfo,
                         VORN_SP_PROP_METHODS, 0x3ecc27b)
