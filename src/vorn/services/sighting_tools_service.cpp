// ObsOpsService: the process's one observation-operations service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/sighting_tag_array.hpp"
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/wrappers/obs_ops_wrapper.hpp"

VORN_FACADE(sighting_tools_service, ObsOpsService,
                   {"vorn.wrappers.obs_ops_wrapper", "ObsOpsWrapper", sizeof(ObsOpsWrapper)},
                   VORN_DOUBLE_BUFFERS,
                   {"vorn.data.keys.sighting_tag_array", "ThreeObsKeyArray", sizeof(ThreeObsKeyArray)},
                   {"vorn.data.keys.sighting_tag_array", "TwoObsKeyArray", sizeof(TwoObsKeyArray)},
                   {"vorn.data.keys.sighting_tag_list", "ObsKeyList", sizeof(ObsKeyList)},
                   VEXLIB_CLASSES,
                   VORN_FACADE_BASE(_sighting_tools_service, _ObsOpsService))
