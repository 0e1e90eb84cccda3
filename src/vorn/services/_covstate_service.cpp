// _VcmService: brings Vcm.dll up and reads its information text.
#include "vorn/services/_covstate_service.hpp"

VORN_BASE_SERVICE_MODULE(_covstate_service, _VcmService, VcmWrapper, vcm_wrapper, Vcm, VcmInit, VcmGetInfo,
                         VORN_VCM_METHODS, 0x633ca38)
