// _SatStateService: brings SatState.dll up and reads its information text.
#include "vorn/services/_sat_state_service.hpp"

VORN_BASE_SERVICE_MODULE(_sat_state_service, _SatStateService, SatStateWrapper, craft_status_wrapper, SatState, SatStateInit, SatStateGetInfo,
                         VORN_SAT_STATE_METHODS, 0xe2bad53)
