// SatStateService: the process's one satellite-state service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/wrappers/craft_status_wrapper.hpp"

VORN_FACADE(sat_state_service, SatStateService, SatStateWrapper)
