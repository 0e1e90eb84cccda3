// The ordinary Python classes of the services' modules that other modules
// import by name: the registry, the root-library service and the facades.
// Each is declared here once, by its module and name; its own module defines
// it from this declaration (VORN_FACADE_OF checks its module), and importers
// name it only by its declaration:
//
//   static constexpr vorn::services::python_class needs[] = {
//       vorn::services::classes::TimeFuncService, ...};
#pragma once
#include <string_view>

namespace vorn::services {

struct python_class {
    const char* module;  // dotted name
    const char* name;
};

// X(SHORT, Class): the class Class of the module vorn.services.SHORT.
#define VORN_SERVICE_CLASSES(X)                            \
    X(services, Services)                                  \
    X(root_library_service, DllMainService)                \
    X(env_const_service, EnvConstService)                  \
    X(time_func_service, TimeFuncService)                  \
    X(obs_service, ObsService)                             \
    X(orbit_math_service, AstroFuncService)                \
    X(elset_service, TleService)                           \
    X(numeric_vector_service, SpVecService)                \
    X(covstate_service, VcmService)                        \
    X(foreign_trajectory_service, ExtEphemService)         \
    X(analytic_flight_service, Sgp4PropService)            \
    X(numeric_flight_service, SpPropService)               \
    X(station_service, SensorService)                      \
    X(sat_state_service, SatStateService)                  \
    X(sighting_tools_service, ObsOpsService)               \
    X(gaze_service, LamodService)                          \
    X(orbit_fit_service, BatchDCService)

namespace classes {
#define VORN_SERVICE_CLASS(SHORT, Class) \
    inline constexpr python_class Class{"vorn.services." #SHORT, #Class};
VORN_SERVICE_CLASSES(VORN_SERVICE_CLASS)
#undef VORN_SERVICE_CLASS
}  // namespace classes

// Whether `c` lives in the module vorn.services.SHORT (`short_name`).
constexpr bool lives_in(const python_class& c, std::string_view short_name) {
    constexpr std::string_view package = "vorn.services.";
    const std::string_view module = c.module;
    return module.starts_with(package) && module.substr(package.size()) == short_name;
}

}  // namespace vorn::services
