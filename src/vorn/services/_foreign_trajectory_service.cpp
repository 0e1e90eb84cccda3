// _ExtEphemService: brings ExtEphem.dll up and reads its information text.
#include "vorn/services/_foreign_trajectory_service.hpp"

VORN_BASE_SERVICE_MODULE(_foreign_trajectory_service, _ExtEphemService, ExtEphemWrapper, ext_ephem_wrapper, ExtEphem, ExtEphemInit, ExtEphemGetInfo,
                         VORN_EXT_EPHEM_METHODS, 0x20baf00)
