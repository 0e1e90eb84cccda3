// Sgp4PropService: the process's one analytic propagator service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/elements/averaged_conic_elements.hpp"
#include "vorn/data/elements/osc_keplarian_elements.hpp"
#include "vorn/data/llh.hpp"
#include "vorn/data/sat/analytic_flight_data.hpp"
#include "vorn/wrappers/analytic_flight_wrapper.hpp"

// Imports the wrapper, the key pair, the vexlib classes, LLH, the element classes and
// Sgp4PropData, in this order, before the base.
VORN_FACADE(analytic_flight_service, Sgp4PropService, Sgp4PropWrapper, VORN_KEY_PAIR,
            VEXLIB_CLASSES, LLH, _AstroElements, KeplarianElements, MeanKeplarianElements,
            OscKeplarianElements, Sgp4PropData)
