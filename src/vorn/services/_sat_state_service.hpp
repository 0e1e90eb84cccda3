// _SatStateService: the service base over SatState.dll, the satellite-state library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/craft_status_wrapper.hpp"

#define VORN_SAT_STATE_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, SatStateInit, SatStateGetInfo)
VORN_DECLARE_SERVICE(_SatStateService, SatStateWrapper, _craft_status_wrapper, VORN_SAT_STATE_METHODS)
