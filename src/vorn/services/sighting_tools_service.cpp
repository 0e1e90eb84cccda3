// ObsOpsService: the process's one observation-operations service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/sighting_tag_array.hpp"
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/wrappers/obs_ops_wrapper.hpp"

// Builds the module sighting_tools_service, whose ObsOpsService sits over ObsOpsWrapper; the
// remaining names are passed to the facade as given.
VORN_FACADE(sighting_tools_service, ObsOpsService, ObsOpsWrapper, VORN_DOUBLE_BUFFERS,
            ThreeObsKeyArray, TwoObsKeyArray, ObsKeyList, VEXLIB_CLASSES)
