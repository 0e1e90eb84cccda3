#include "vorn/wrappers/craft_status_wrapper.hpp"

VORN_BINDING_MODULE(craft_status_wrapper, SatStateWrapper, "SatState.dll", VORN_EXPORTS_SatState)
