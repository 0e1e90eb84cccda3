// _VcmService: the service base over Vcm.dll, the vector and covariance library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/vcm_wrapper.hpp"

#define VORN_VCM_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, VcmInit, VcmGetInfo)
VORN_DECLARE_SERVICE(_VcmService, VcmWrapper, _vcm_wrapper, VORN_VCM_METHODS)
