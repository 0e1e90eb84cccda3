// _SensorService: the service base over Sensor.dll, the sensor library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/station_wrapper.hpp"

#define VORN_SENSOR_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, SensorInit, SensorGetInfo)
VORN_DECLARE_SERVICE(_SensorService, SensorWrapper, _station_wrapper, VORN_SENSOR_METHODS)
