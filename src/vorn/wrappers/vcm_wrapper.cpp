/*
 * Builds module vcm_wrapper for VcmWrapper from the VORN_EXPORTS_Vcm export list.
 */
#include "vorn/wrappers/vcm_wrapper.hpp"

VORN_BINDING_MODULE(vcm_wrapper, VcmWrapper, VORN_EXPORTS_Vcm)
