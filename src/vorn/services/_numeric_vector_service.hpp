// _SpVecService: the service base over SpVec.dll, the state-vector library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/sp_vec_wrapper.hpp"

#define VORN_SP_VEC_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, SpVecInit, SpVecGetInfo)
VORN_DECLARE_SERVICE(_SpVecService, SpVecWrapper, _sp_vec_wrapper, VORN_SP_VEC_METHODS)
