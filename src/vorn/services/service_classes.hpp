// The ordinary Python classes of the services' modules that other modules
// import by name: the registry, the root-library service and the facades,
// and the service classes the facades stand on. Each is declared here once,
// by its module and name; the module that makes it is checked against this
// declaration when it is built (VORN_FACADE_OF, VORN_SERVICE), and importers
// name it only by its declaration:
//
//   static constexpr vorn::services::python_class needs[] = {
//       vorn::services::classes::TimeFuncService, ...};
#pragma once
#include <string_view>
#include "vorn/runtime/table.hpp"

namespace vorn::services {

using python_class = named_class;

// F(SHORT, Class, BASE_SHORT, Base): the facade Class of the module
// vorn.services.SHORT over the class Base of vorn.services.BASE_SHORT, a
// service on the frame.
#define VORN_FACADE_CLASSES(F)                                                         \
    F(env_const_service, EnvConstService, _earth_model_service, _EnvConstService)      \
    F(time_func_service, TimeFuncService, _clock_service, _TimeFuncService)            \
    F(obs_service, ObsService, _sighting_service, _ObsService)                         \
    F(orbit_math_service, AstroFuncService, _orbit_math_service, _AstroFuncService)    \
    F(elset_service, TleService, _elset_service, _TleService)                          \
    F(numeric_vector_service, SpVecService, _numeric_vector_service, _SpVecService)    \
    F(covstate_service, VcmService, _covstate_service, _VcmService)                    \
    F(foreign_trajectory_service, ExtEphemService, _foreign_trajectory_service,        \
      _ExtEphemService)                                                                \
    F(analytic_flight_service, Sgp4PropService, _analytic_flight_service,              \
      _Sgp4PropService)                                                                \
    F(numeric_flight_service, SpPropService, _numeric_flight_service, _SpPropService)  \
    F(station_service, SensorService, _station_service, _SensorService)                \
    F(sat_state_service, SatStateService, _sat_state_service, _SatStateService)        \
    F(sighting_tools_service, ObsOpsService, _sighting_tools_service, _ObsOpsService)  \
    F(gaze_service, LamodService, _gaze_service, _LamodService)                        \
    F(orbit_fit_service, BatchDCService, _orbit_fit_service, _BatchDCService)

// X(SHORT, Class, ...): the class Class of the module vorn.services.SHORT.
#define VORN_SERVICE_CLASSES(X)                 \
    X(services, Services)                       \
    X(root_library_service, DllMainService)     \
    VORN_FACADE_CLASSES(X)

namespace classes {
#define VORN_SERVICE_CLASS(SHORT, Class, ...) \
    inline constexpr python_class Class{"vorn.services." #SHORT, #Class};
#define VORN_FACADE_BASE(SHORT, Class, BASE_SHORT, Base) \
    inline constexpr python_class Class##_base{"vorn.services." #BASE_SHORT, #Base};
VORN_SERVICE_CLASSES(VORN_SERVICE_CLASS)
VORN_FACADE_CLASSES(VORN_FACADE_BASE)
#undef VORN_SERVICE_CLASS
#undef VORN_FACADE_BASE
}  // namespace classes

// Whether the service class `name` of the module `module` is named so where
// a facade's declaration names that module as its base's.
constexpr bool base_named_as_declared(std::string_view module, std::string_view name) {
#define VORN_FACADE_BASE_CHECK(SHORT, Class, ...)                                     \
    if (module == classes::Class##_base.module && name != classes::Class##_base.name) \
        return false;
    VORN_FACADE_CLASSES(VORN_FACADE_BASE_CHECK)
#undef VORN_FACADE_BASE_CHECK
    return true;
}

}  // namespace vorn::services
