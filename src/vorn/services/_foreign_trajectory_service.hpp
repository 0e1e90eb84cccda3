// _ExtEphemService: the service base over ExtEphem.dll, the external-ephemeris library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/ext_ephem_wrapper.hpp"

#define VORN_EXT_EPHEM_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, ExtEphemInit, ExtEphemGetInfo)
VORN_DECLARE_SERVICE(_ExtEphemService, ExtEphemWrapper, _ext_ephem_wrapper, VORN_EXT_EPHEM_METHODS)
