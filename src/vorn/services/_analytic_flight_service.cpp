// _Sgp4PropService: brings Sgp4Prop.dll up and reads its information text.
#include "vorn/services/_analytic_flight_service.hpp"

VORN_BASE_SERVICE_MODULE(_analytic_flight_service, _Sgp4PropService, Sgp4PropWrapper, analytic_flight_wrapper, Sgp4Prop, Sgp4Init, Sgp4GetInfo,
                         VORN_SGP4_PROP_METHODS, 0x37c651e)
