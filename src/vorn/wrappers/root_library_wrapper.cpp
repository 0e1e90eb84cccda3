/*
 * Builds module root_library_wrapper for DllMainWrapper from the VORN_EXPORTS_DllMain export list.
 */
#include "vorn/wrappers/root_library_wrapper.hpp"

VORN_BINDING_MODULE(root_library_wrapper, DllMainWrapper, VORN_EXPORTS_DllMain)
