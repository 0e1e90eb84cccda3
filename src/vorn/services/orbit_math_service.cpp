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

VORN_FACADE(orbit_math_service, AstroFuncService,
                   {"vorn.wrappers.astro_func_wrapper", "AstroFuncWrapper", sizeof(AstroFuncWrapper)},
                   {"vorn.data.elements.orbit_parameters", "_AstroElements", sizeof(_AstroElements)},
                   {"vorn.data.elements.keplarian_elements", "KeplarianElements", sizeof(KeplarianElements)},
                   {"vorn.data.elements.averaged_conic_elements", "MeanKeplarianElements", sizeof(MeanKeplarianElements)},
                   {"vorn.data.elements.osc_keplarian_elements", "OscKeplarianElements", sizeof(OscKeplarianElements)},
                   {"vorn.data.elements.equinoctial_elements", "EquinoctialElements", sizeof(EquinoctialElements)},
                   VEXLIB_CLASSES,
                   {"vorn.data.elements.classical_elements", "ClassicalElements", sizeof(ClassicalElements)},
                   {"vorn.data.llh", "LLH", sizeof(LLH)},
                   VORN_DOUBLE_BUFFERS,
                   {"vorn.data.astro_func.topocentric_components_array", "TopocentricComponentsArray", sizeof(TopocentricComponentsArray)},
                   {"vorn.data.astro_func.slant_bearing_array", "RngAzElArray", sizeof(RngAzElArray)},
                   VORN_COVARIANCE_CLASSES,
                   VORN_FACADE_BASE(_orbit_math_service, _AstroFuncService))
