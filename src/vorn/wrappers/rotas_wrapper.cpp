/*
 * Builds module rotas_wrapper for RotasWrapper from the VORN_EXPORTS_Rotas export list.
 */
#include "vorn/wrappers/rotas_wrapper.hpp"

VORN_BINDING_MODULE(rotas_wrapper, RotasWrapper, VORN_EXPORTS_Rotas)
