/*
 * Builds module sp_vec_wrapper for SpVecWrapper from the VORN_EXPORTS_SpVec export list.
 */
#include "vorn/wrappers/sp_vec_wrapper.hpp"

VORN_BINDING_MODULE(sp_vec_wrapper, SpVecWrapper, VORN_EXPORTS_SpVec)
