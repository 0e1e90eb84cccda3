// vorn.astro.convert: the coordinate conversions as native entry points for
// other extension modules. Each takes the function's arguments, then a flag
// that it ignores (pass 0). Object arguments must be instances of their class:
// anything else (None or null included) raises TypeError as the Python
// function does. Object results are new references, null with the exception
// set; the double results cannot fail.
//
//   convert::_llh_to_efg_fn f = vorn::import_function(convert::_llh_to_efg_entry);
#pragma once
#include <Python.h>
#include "vexlib/matrix4.hpp"
#include "vexlib/vector3.hpp"
#include "vorn/data/llh.hpp"
#include "vorn/runtime/entry_points.hpp"
#include "vorn/runtime/params.hpp"

// X(name, result, (parameters)), in export order. The signature string is the
// text of the result and the parameters; each is declared once as the entry
// point convert::<name>_entry, which exporter and importers share.
#define VORN_CONVERT_FUNCTIONS(X)                                                       \
    X(_get_earth_radiusn_from_sin_latitude, double, (double, int))                       \
    X(_get_earth_radius_from_latitude, double, (double, int))                            \
    X(_geocentric_to_geodetic, double, (double, double, int))                            \
    X(_llh_to_efg, Vector3*, (LLH*, int))                                                \
    X(_efg_to_llh, LLH*, (Vector3*, int))                                                \
    X(_eci_to_efg, Vector3*, (Vector3*, double, int))                                    \
    X(_efg_to_eci, Vector3*, (Vector3*, double, int))                                    \
    X(_ra_dec_to_az_el, PyObject*, (double, double, LLH*, double, int))                  \
    X(_eci_to_ra_dec, PyObject*, (Vector3*, LLH*, double, int))                          \
    X(_az_el_to_ra_dec, PyObject*, (double, double, LLH*, double, int))                  \
    X(_az_el_rng_to_sez, Vector3*, (double, double, double, int))                        \
    X(_sez_to_az_el_rng, PyObject*, (Vector3*, int))                                     \
    X(_az_el_rng_to_eci, Vector3*, (double, double, double, LLH*, double, int))          \
    X(_create_eci_sez_matrix_from_llh, Matrix4*, (LLH*, double, int))                    \
    X(_eci_matrix_eci_to_az_el_rng, Vector3*, (Vector3*, Matrix4*, Vector3*, double, int)) \
    X(_eci_llh_eci_to_az_el_rng, PyObject*, (Vector3*, LLH*, Vector3*, double, int))     \
    X(_eci_llh_to_az_el_rng, PyObject*, (Vector3*, LLH*, double, int))                   \
    X(_sez_to_eci, Vector3*, (Vector3*, LLH*, double, int))

namespace convert {
#define VORN_CONVERT_DECLARE(name, R, P)                                                 \
    using name##_fn = R(*) P;                                                            \
    inline constexpr char name##_sig[] = #R " " #P;                                      \
    inline constexpr vorn::entry_point<name##_fn> name##_entry{"vorn.astro.convert", #name, \
                                                              name##_sig};
VORN_CONVERT_FUNCTIONS(VORN_CONVERT_DECLARE)
#undef VORN_CONVERT_DECLARE
// The same by name, for the exporter.
template <vorn::fixed_string Name> struct entry;
#define VORN_CONVERT_BY_NAME(name, R, P)                 \
    template <> struct entry<#name> {                    \
        static constexpr const auto& point = name##_entry; \
    };
VORN_CONVERT_FUNCTIONS(VORN_CONVERT_BY_NAME)
#undef VORN_CONVERT_BY_NAME
}  // namespace convert
