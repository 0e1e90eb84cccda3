// Sgp4PropService: the process's one analytic propagator service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/elements/averaged_conic_elements.hpp"
#include "vorn/data/elements/osc_keplarian_elements.hpp"
#include "vorn/data/llh.hpp"
#include "vorn/data/sat/analytic_flight_data.hpp"
#include "vorn/wrappers/analytic_flight_wrapper.hpp"

VORN_FACADE(analytic_flight_service, Sgp4PropService,
                   {"vorn.wrappers.analytic_flight_wrapper", "Sgp4PropWrapper", sizeof(Sgp4PropWrapper)},
                   VORN_KEY_PAIR,
                   VEXLIB_CLASSES,
                   {"vorn.data.llh", "LLH", sizeof(LLH)},
                   {"vorn.data.elements.orbit_parameters", "_AstroElements", sizeof(_AstroElements)},
                   {"vorn.data.elements.keplarian_elements", "KeplarianElements", sizeof(KeplarianElements)},
                   {"vorn.data.elements.averaged_conic_elements", "MeanKeplarianElements", sizeof(MeanKeplarianElements)},
                   {"vorn.data.elements.osc_keplarian_elements", "OscKeplarianElements", sizeof(OscKeplarianElements)},
                   {"vorn.data.sat.analytic_flight_data", "Sgp4PropData", sizeof(Sgp4PropData), false},
                   VORN_FACADE_BASE(_analytic_flight_service, _Sgp4PropService))
