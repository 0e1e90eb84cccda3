/*
 * Builds module sp_prop_wrapper for SpPropWrapper from the VORN_EXPORTS_SpProp export list.
 */
#include "vorn/wrappers/sp_prop_wrapper.hpp"

VORN_BINDING_MODULE(sp_prop_wrapper, SpPropWrapper, VORN_EXPORTS_SpProp)
