// Stand-in for Sensor.dll, the sensor library. It loads nothing; it models the
// exports marked STANDIN_MODELLED below (with nothing loaded, what they count
// or remove is none), and every other export records its call and reports a
// failure (last error through DllMain) where it has a status to report.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"
#include "vorn/wrappers/exports/Sensor.def"

#define STANDIN_MODELLED_SensorInit STANDIN_MODELLED
#define STANDIN_MODELLED_SensorGetInfo STANDIN_MODELLED
#define STANDIN_MODELLED_SensorRemoveAll STANDIN_MODELLED
#define STANDIN_MODELLED_SensorGetCount STANDIN_MODELLED

STANDIN_INIT_AND_INFO(Sensor)

STANDIN_EXPORT int32_t SensorRemoveAll() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT int32_t SensorGetCount() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORTS(VORN_EXPORTS_Sensor)
