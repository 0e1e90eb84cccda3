// SpVecService: the process's one state-vector service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/sat/sp_vec.hpp"
#include "vorn/wrappers/sp_vec_wrapper.hpp"

// Builds vorn.services.numeric_vector_service with its facade SpVecService over _SpVecService,
// naming SpVecWrapper, SatKeyList, SpVec and the shared key groups.
VORN_FACADE(numeric_vector_service, SpVecService, SpVecWrapper, VORN_KEY_PAIR, SatKeyList,
            VEXLIB_CLASSES, SpVec)
