// SensorService: the process's one sensor service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/sen_key.hpp"
#include "vorn/data/keys/station_tag_list.hpp"
#include "vorn/wrappers/station_wrapper.hpp"

VORN_FACADE(station_service, SensorService,
                   {"vorn.wrappers.station_wrapper", "SensorWrapper", sizeof(SensorWrapper)},
                   {"vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey)},
                   {"vorn.data.keys.sen_key", "SenKey", sizeof(SenKey)},
                   {"vorn.data.keys.station_tag_list", "SenKeyList", sizeof(SenKeyList)},
                   VEXLIB_CLASSES,
                   {"vorn.data.keys.craft_tag", "SatKey", sizeof(SatKey)},
                   VORN_FACADE_BASE(_station_service, _SensorService))
