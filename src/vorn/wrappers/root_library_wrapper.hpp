// DllMainWrapper: binding of the root library DllMain.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/DllMain.def"

VORN_DECLARE_BINDING(DllMainWrapper, "vorn.wrappers.root_library_wrapper", "DllMain.dll", VORN_EXPORTS_DllMain)
