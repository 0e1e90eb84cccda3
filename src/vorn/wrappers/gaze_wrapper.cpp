/*
 * Builds module gaze_wrapper for LamodWrapper from the VORN_EXPORTS_Lamod export list.
 */
#include "vorn/wrappers/gaze_wrapper.hpp"

VORN_BINDING_MODULE(gaze_wrapper, LamodWrapper, VORN_EXPORTS_Lamod)
