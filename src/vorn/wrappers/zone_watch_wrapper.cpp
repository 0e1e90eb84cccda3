/*
 * Builds module zone_watch_wrapper for AofWrapper from the VORN_EXPORTS_Aof export list.
 */
#include "vorn/wrappers/zone_watch_wrapper.hpp"

VORN_BINDING_MODULE(zone_watch_wrapper, AofWrapper, VORN_EXPORTS_Aof)
