/*
 * Builds module station_wrapper for SensorWrapper from the VORN_EXPORTS_Sensor export list.
 */
#include "vorn/wrappers/station_wrapper.hpp"

VORN_BINDING_MODULE(station_wrapper, SensorWrapper, VORN_EXPORTS_Sensor)
