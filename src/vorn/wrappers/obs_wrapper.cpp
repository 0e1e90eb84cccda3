/*
 * Builds module obs_wrapper for ObsWrapper from the VORN_EXPORTS_Obs export list.
 */
#include "vorn/wrappers/obs_wrapper.hpp"

VORN_BINDING_MODULE(obs_wrapper, ObsWrapper, VORN_EXPORTS_Obs)
