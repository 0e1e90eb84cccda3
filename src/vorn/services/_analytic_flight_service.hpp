// _Sgp4PropService: the service base over Sgp4Prop.dll, the analytic propagator.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/analytic_flight_wrapper.hpp"

#define VORN_SGP4_PROP_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, Sgp4Init, Sgp4GetInfo)
VORN_DECLARE_SERVICE(_Sgp4PropService, Sgp4PropWrapper, _analytic_flight_wrapper, VORN_SGP4_PROP_METHODS)
