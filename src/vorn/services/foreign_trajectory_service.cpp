// ExtEphemService: the process's one external-ephemeris service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/wrappers/ext_ephem_wrapper.hpp"

// Imports the wrapper, keys, key list, vexlib classes, covariance classes and double buffers, in
// order, before the base.
VORN_FACADE(foreign_trajectory_service, ExtEphemService, ExtEphemWrapper, VORN_KEY_PAIR, SatKeyList,
            VEXLIB_CLASSES, VORN_COVARIANCE_CLASSES, VORN_DOUBLE_BUFFERS)
