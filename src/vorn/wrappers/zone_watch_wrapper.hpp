// AofWrapper: binding of the Aof library Aof.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/Aof.def"

VORN_DECLARE_BINDING(AofWrapper, "vorn.wrappers.zone_watch_wrapper", "Aof.dll", VORN_EXPORTS_Aof)
