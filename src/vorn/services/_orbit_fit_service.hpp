// _BatchDCService: the service base over BatchDC.dll, the batch orbit-fit library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/batch_d_c_wrapper.hpp"

#define VORN_BATCH_DC_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, BatchDCInit, BatchDCGetInfo)
VORN_DECLARE_SERVICE(_BatchDCService, BatchDCWrapper, _batch_d_c_wrapper, VORN_BATCH_DC_METHODS)
