// VcmService: the process's one vector and covariance service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/sat/vcm.hpp"
#include "vorn/data/time/time_constants.hpp"
#include "vorn/wrappers/vcm_wrapper.hpp"

VORN_FACADE(covstate_service, VcmService,
                   {"vorn.wrappers.vcm_wrapper", "VcmWrapper", sizeof(VcmWrapper)},
                   VORN_KEY_PAIR,
                   {"vorn.data.keys.craft_tag_list", "SatKeyList", sizeof(SatKeyList)},
                   VORN_DOUBLE_BUFFERS,
                   VEXLIB_CLASSES,
                   {"vorn.data.time.time_constants", "TimeConstants", sizeof(TimeConstants)},
                   {"vorn.data.sat.vcm", "Vcm", sizeof(Vcm), false},
                   VORN_FACADE_BASE(_covstate_service, _VcmService))
