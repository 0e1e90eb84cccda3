/*
 * Builds module astro_func_wrapper for AstroFuncWrapper from the VORN_EXPORTS_AstroFunc export
 * list.
 */
#include "vorn/wrappers/astro_func_wrapper.hpp"

VORN_BINDING_MODULE(astro_func_wrapper, AstroFuncWrapper, VORN_EXPORTS_AstroFunc)
