// SensorWrapper: binding of the sensor library Sensor.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Sensor.def"

VORN_DECLARE_BINDING(SensorWrapper, "vorn.wrappers.station_wrapper", "Sensor.dll", VORN_EXPORTS_Sensor)
