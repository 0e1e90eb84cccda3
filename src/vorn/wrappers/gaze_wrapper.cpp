#include "vorn/wrappers/gaze_wrapper.hpp"

VORN_BINDING_MODULE(gaze_wrapper, LamodWrapper, "Lamod.dll", VORN_EXPORTS_Lamod)
