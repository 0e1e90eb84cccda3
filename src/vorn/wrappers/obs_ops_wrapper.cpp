/*
 * Builds module obs_ops_wrapper for ObsOpsWrapper from the VORN_EXPORTS_ObsOps export list.
 */
#include "vorn/wrappers/obs_ops_wrapper.hpp"

VORN_BINDING_MODULE(obs_ops_wrapper, ObsOpsWrapper, VORN_EXPORTS_ObsOps)
