// _SpPropService: the service base over SpProp.dll, the special-perturbations propagator.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/sp_prop_wrapper.hpp"

#define VORN_SP_PROP_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, SpPropInit, SpPropGetInfo)
VORN_DECLARE_SERVICE(_SpPropService, SpPropWrapper, _sp_prop_wrapper, VORN_SP_PROP_METHODS)
