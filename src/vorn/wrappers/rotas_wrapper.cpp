#include "vorn/wrappers/rotas_wrapper.hpp"

VORN_BINDING_MODULE(rotas_wrapper, RotasWrapper, "Rotas.dll", VORN_EXPORTS_Rotas)
