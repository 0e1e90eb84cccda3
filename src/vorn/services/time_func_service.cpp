// TimeFuncService: the process's one time-function service.
#include "vorn/services/facade.hpp"

VORN_FACADE(time_func_service, TimeFuncService)
