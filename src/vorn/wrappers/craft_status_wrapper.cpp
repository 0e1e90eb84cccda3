/*
 * Builds module craft_status_wrapper for SatStateWrapper from the VORN_EXPORTS_SatState export
 * list.
 */
#include "vorn/wrappers/craft_status_wrapper.hpp"

VORN_BINDING_MODULE(craft_status_wrapper, SatStateWrapper, VORN_EXPORTS_SatState)
