// EnvConstService: the process's one environment-constant service.
#include "vorn/services/facade.hpp"

VORN_FACADE(env_const_service, EnvConstService)
