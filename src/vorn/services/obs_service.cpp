// ObsService: the process's one observation service.
#include "vorn/services/facade.hpp"

VORN_FACADE(obs_service, ObsService)
