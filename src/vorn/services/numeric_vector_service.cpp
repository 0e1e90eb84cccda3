// SpVecService: the process's one state-vector service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/sat/sp_vec.hpp"
#include "vorn/wrappers/sp_vec_wrapper.hpp"

VORN_FACADE(numeric_vector_service, SpVecService,
                   {"vorn.wrappers.sp_vec_wrapper", "SpVecWrapper", sizeof(SpVecWrapper)},
                   VORN_KEY_PAIR,
                   {"vorn.data.keys.craft_tag_list", "SatKeyList", sizeof(SatKeyList)},
                   VEXLIB_CLASSES,
                   {"vorn.data.sat.sp_vec", "SpVec", sizeof(SpVec), false},
                   VORN_FACADE_BASE(_numeric_vector_service, _SpVecService))
