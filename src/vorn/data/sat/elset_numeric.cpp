// TleSp: a special-perturbations two-line element set, built in one call
// from the fields the element-set service reads.
#include "vorn/data/sat/elset_numeric.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = TleSp;
// The type object that define_record fills in exec.
PyTypeObject TleSp_Type;

// The entries follow the member order of TleSp: the identity fields, then the epoch and
// force-model terms, then the mean elements.
const vorn::field fields[] = {
    VORN_SAT_IDENTITY_FIELDS(S)
    {"time_year", &S::time_year, "Satellite's epoch year (2 or 4 digits)"},
    {"time_days", &S::time_days, "Satellite's epoch time fractional day"},
    {"b_term", &S::b_term, "Ballistic coefficient (m2/kg)"},
    {"og", &S::og, "Outgassing parameter/Thrust Acceleration (km/s^2)"},
    {"agom", &S::agom, "Agom (m^2/kg)"},
    VORN_TLE_ELEMENT_FIELDS(S)
};

const vorn::record_spec spec{
    .name = VORN_CLASS_NAME(TleSp),
    .size = sizeof(S),
    .doc = "Two line element Special Peturbations data corresponds to SPTLE 1l and 2l cards",
    .fields = fields,
    .read_only = true,
};

// The module's only setup step; a negative result from define_record fails the import.
int exec(PyObject* m) { return vorn::define_record<spec>(m, TleSp_Type); }

}  // namespace

VORN_MODULE(elset_numeric, exec)
