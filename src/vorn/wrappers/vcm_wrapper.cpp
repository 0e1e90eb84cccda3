#include "vorn/wrappers/vcm_wrapper.hpp"

VORN_BINDING_MODULE(vcm_wrapper, VcmWrapper, "Vcm.dll", VORN_EXPORTS_Vcm)
