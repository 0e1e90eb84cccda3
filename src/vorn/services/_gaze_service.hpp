// _LamodService: the service base over Lamod.dll, the look-angle library.
#pragma once
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/gaze_wrapper.hpp"

#define VORN_LAMOD_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, LamodInit, LamodGetInfo)
VORN_DECLARE_SERVICE(_LamodService, LamodWrapper, _gaze_wrapper, VORN_LAMOD_METHODS)
