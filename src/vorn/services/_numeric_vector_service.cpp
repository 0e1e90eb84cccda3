// _SpVecService: brings SpVec.dll up and reads its information text.
#include "vorn/services/_numeric_vector_service.hpp"

VORN_BASE_SERVICE_MODULE(_numeric_vector_service, _SpVecService, SpVecWrapper, sp_vec_wrapper, SpVec, SpVecInit, SpVecGetInfo,
                         VORN_SP_VEC_METHODS, 0x73e1a67)
