// _ObsOpsService: brings ObsOps.dll up and reads its information text.
#include "vorn/services/_sighting_tools_service.hpp"

VORN_BASE_SERVICE_MODULE(_sighting_tools_service, _ObsOpsService, ObsOpsWrapper, obs_ops_wrapper, ObsOps, ObsOpsInit, ObsOpsGetInfo,
                         VORN_OBS_OPS_METHODS, 0x2c61683)
