// _LamodService: brings Lamod.dll up and reads its information text.
#include "vorn/services/_gaze_service.hpp"

VORN_BASE_SERVICE_MODULE(_gaze_service, _LamodService, LamodWrapper, gaze_wrapper, Lamod, LamodInit, LamodGetInfo,
                         VORN_LAMOD_METHODS, 0xe0fa9cc)
