/*
 * Builds module analytic_flight_wrapper for Sgp4PropWrapper from the VORN_EXPORTS_Sgp4Prop export
 * list.
 */
#include "vorn/wrappers/analytic_flight_wrapper.hpp"

VORN_BINDING_MODULE(analytic_flight_wrapper, Sgp4PropWrapper, VORN_EXPORTS_Sgp4Prop)
