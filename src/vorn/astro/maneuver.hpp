// vorn.astro.maneuver: two-burn transfers planned from Lambert solutions.
// The burn and result records, and the planners as native entry points for
// other extension modules. Each entry point takes the function's arguments,
// then a flag that it ignores (pass 0); plan_lambert then takes its optional
// arguments (null: is_prograde 1, max_revs 10). Results are new references,
// null with the exception set.
#pragma once
#include <Python.h>
#include "vexlib/vector3.hpp"
#include "vorn/data/elements/orbit_snapshot.hpp"
#include "vorn/runtime/entry_points.hpp"

struct SatBurn {
    PyObject_HEAD
    double time;        // the states' days since 1950 UTC, or plan_lambert's seconds
    PyObject* delta_v;  // Vector3 (km/s) or None
};

struct LambertMultiRevResult {
    PyObject_HEAD
    PyObject* burns;  // list of (departure SatBurn, arrival SatBurn), one per solution
};

namespace maneuver {

// The optional arguments of plan_lambert: `count` of the values that follow
// that are given (0, 1 or 2).
struct plan_lambert_args {
    int count;
    int is_prograde;
    int max_revs;
};

using plan_lambert_fn = PyObject* (*)(Vector3* r_initial, Vector3* v_initial, double time_sec,
                                      Vector3* r_final, Vector3* v_final, double deltat_sec,
                                      int skip_dispatch, plan_lambert_args* optional);
using plan_states_fn = PyObject* (*)(ECI_Date* start, ECI_Date* end, int skip_dispatch);

inline constexpr vorn::entry_point<plan_lambert_fn> plan_lambert_entry{
    "vorn.astro.maneuver", "plan_lambert",
    "PyObject* (Vector3*, Vector3*, double, Vector3*, Vector3*, double, int, plan_lambert_args*)"};
inline constexpr const char plan_states_sig[] = "PyObject* (ECI_Date*, ECI_Date*, int)";
inline constexpr vorn::entry_point<plan_states_fn> plan_lambert_omfes_entry{
    "vorn.astro.maneuver", "plan_lambert_omfes", plan_states_sig};
inline constexpr vorn::entry_point<plan_states_fn> plan_lambert_pykep_entry{
    "vorn.astro.maneuver", "plan_lambert_pykep", plan_states_sig};

}  // namespace maneuver
