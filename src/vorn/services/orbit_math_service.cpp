// AstroFuncService: the process's one astrodynamic-function service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/astro_func/slant_bearing_array.hpp"
#include "vorn/data/astro_func/topocentric_components_array.hpp"
#include "vorn/data/elements/averaged_conic_elements.hpp"
#include "vorn/data/elements/classical_elements.hpp"
#include "vorn/data/elements/equinoctial_elements.hpp"
#include "vorn/data/elements/osc_keplarian_elements.hpp"
#include "vorn/data/llh.hpp"
#include "vorn/wrappers/astro_func_wrapper.hpp"

VORN_FACADE(orbit_math_service, AstroFuncService, AstroFuncWrapper, _AstroElements,
            KeplarianElements, MeanKeplarianElements, OscKeplarianElements, EquinoctialElements,
            VEXLIB_CLASSES, ClassicalElements, LLH, VORN_DOUBLE_BUFFERS, TopocentricComponentsArray,
            RngAzElArray, VORN_COVARIANCE_CLASSES)
