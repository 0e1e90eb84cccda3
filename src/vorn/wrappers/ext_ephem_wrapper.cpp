/*
 * Builds module ext_ephem_wrapper for ExtEphemWrapper from the VORN_EXPORTS_ExtEphem export list.
 */
#include "vorn/wrappers/ext_ephem_wrapper.hpp"

VORN_BINDING_MODULE(ext_ephem_wrapper, ExtEphemWrapper, VORN_EXPORTS_ExtEphem)
