/*
 * Builds module earth_model_wrapper for EnvConstWrapper from the VORN_EXPORTS_EnvConst export
 * list.
 */
#include "vorn/wrappers/earth_model_wrapper.hpp"

VORN_BINDING_MODULE(earth_model_wrapper, EnvConstWrapper, VORN_EXPORTS_EnvConst)
