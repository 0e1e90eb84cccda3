// _ObsOpsService: the service base over ObsOps.dll, the observation-operations library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/obs_ops_wrapper.hpp"

#define VORN_OBS_OPS_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, ObsOpsInit, ObsOpsGetInfo)
VORN_DECLARE_SERVICE(_ObsOpsService, ObsOpsWrapper, _obs_ops_wrapper, VORN_OBS_OPS_METHODS)
