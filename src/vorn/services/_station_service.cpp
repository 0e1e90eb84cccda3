// _SensorService: brings Sensor.dll up and reads its information text.
#include "vorn/services/_station_service.hpp"

VORN_BASE_SERVICE_MODULE(_station_service, _SensorService, SensorWrapper, station_wrapper, Sensor, SensorInit, SensorGetInfo,
                         VORN_SENSOR_METHODS, 0x0283c78)
