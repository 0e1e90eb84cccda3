// TleGp: a general-perturbations two-line element set, built in one call from
// its fields.
#include "vorn/data/sat/tle_gp.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = TleGp;
// The type object that define_record fills in exec.
PyTypeObject TleGp_Type;

// The entries follow TleGp's member order: identity, epoch, the drag and mean-motion terms, and
// the ephemeris type, then the mean elements.
const vorn::field fields[] = {
    VORN_SAT_IDENTITY_FIELDS(S)
    {"time_year", &S::time_year, "Satellite's epoch year (2 or 4 digits)"},
    {"time_days", &S::time_days, "Satellite's epoch time fractional day"},
    {"ndot", &S::ndot, "Mean motion derivative (rev/day^2 / 2)"},
    {"n2dot", &S::n2dot, "Mean motion second derivative (rev/day^3 / 6)"},
    {"bstar", &S::bstar, "B* drag term (1/er)"},
    {"ephem_type", &S::ephem_type, "Ephemeris type (0: SGP, 2: SGP4)"},
    VORN_TLE_ELEMENT_FIELDS(S)
};

const vorn::record_spec spec{.name = VORN_CLASS_NAME(TleGp),
                       .size = sizeof(S),
                       .doc = "Two line element General Perturbations data",
                       .fields = fields,
                       .read_only = true};

// The module's only setup step; a negative result from define_record fails the import.
int exec(PyObject* m) { return vorn::define_record<spec>(m, TleGp_Type); }

}  // namespace

VORN_MODULE(tle_gp, exec)
