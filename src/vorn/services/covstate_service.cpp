// VcmService: the process's one vector and covariance service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/sat/vcm.hpp"
#include "vorn/data/time/time_constants.hpp"
#include "vorn/wrappers/vcm_wrapper.hpp"

VORN_FACADE(covstate_service, VcmService, VcmWrapper, VORN_KEY_PAIR, SatKeyList,
            VORN_DOUBLE_BUFFERS, VEXLIB_CLASSES, TimeConstants, Vcm)
