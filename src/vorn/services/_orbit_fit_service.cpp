// _BatchDCService: brings BatchDC.dll up and reads its information text.
#include "vorn/services/_orbit_fit_service.hpp"

VORN_BASE_SERVICE_MODULE(_orbit_fit_service, _BatchDCService, BatchDCWrapper, batch_d_c_wrapper, BatchDC, BatchDCInit, BatchDCGetInfo,
                         VORN_BATCH_DC_METHODS, 0x4d569ed)
