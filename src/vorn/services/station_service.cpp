// SensorService: the process's one sensor service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/sen_key.hpp"
#include "vorn/data/keys/station_tag_list.hpp"
#include "vorn/wrappers/station_wrapper.hpp"

// Module station_service: SensorService over SensorWrapper, with the remaining names passed to the
// facade as given.
VORN_FACADE(station_service, SensorService, SensorWrapper, _AstroKey, SenKey, SenKeyList,
            VEXLIB_CLASSES, SatKey)
