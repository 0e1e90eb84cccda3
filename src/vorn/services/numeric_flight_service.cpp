// SpPropService: the process's one special-perturbations propagator service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/llh.hpp"
#include "vorn/data/sat/numeric_craft_data.hpp"
#include "vorn/data/sat/numeric_flight_data.hpp"
#include "vorn/wrappers/sp_prop_wrapper.hpp"

// Builds vorn.services.numeric_flight_service with its facade SpPropService over _SpPropService.
// The macro also names SpPropWrapper, LLH, SpPropData, SpSatData and the shared key, covariance
// and buffer groups.
VORN_FACADE(numeric_flight_service, SpPropService, SpPropWrapper, VORN_KEY_PAIR, VEXLIB_CLASSES,
            LLH, VORN_COVARIANCE_CLASSES, VORN_DOUBLE_BUFFERS, SpPropData, SpSatData)
