// RotasWrapper: binding of the observation-association library Rotas.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Rotas.def"

VORN_DECLARE_BINDING(RotasWrapper, "vorn.wrappers.rotas_wrapper", "Rotas.dll", VORN_EXPORTS_Rotas)
