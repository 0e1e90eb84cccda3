// SpSatData: what the special-perturbations propagator reports of a satellite.
#include "vorn/data/sat/numeric_craft_data.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = SpSatData;
// The type object that define_record fills in exec.
PyTypeObject SpSatData_Type;

// Only plain fields, with no typed or init entries. The number is listed on its own here rather
// than through the identity macro, so there is no classification or name. Each doc string starts
// with the library's parameter name.
const vorn::field fields[] = {
    {"number", &S::number, "satNum-Satellite number"},
    {"time_utc", &S::time_utc, "epochDs50UTC-Satellite's epoch time in days since 1950 UTC"},
    {"time_tai", &S::time_tai, "epochDs50TAI-Satellite's epoch time in days since 1950 TAI"},
    {"mu", &S::mu, "mu-mu value from Satellite's geopotential model"},
    {"has_covariance_matrix", &S::has_covariance_matrix,
     "hasCovMtx- 0=This satellite doesn't have covariance matrix, 1=This satellite has "
     "covariance matrix"},
    {"integration_mode", &S::integration_mode,
     "integMode -Partials computation mode: 0=no partials, 1=numerical, 2=semi-analytic"},
    {"nutation_terms", &S::nutation_terms, "nTerms-number of nutation terms"},
    {"is_spectr", &S::is_spectr, "isSpectr-Spectr compatible mode: 0=not compatible, 1=compatible"},
};

// read_only keeps all eight fields fixed once a record exists.
const vorn::record_spec spec{
    .name = VORN_CLASS_NAME(SpSatData),
    .size = sizeof(S),
    .doc = "Special Peturbation Satellite Data specific to SP Prop Service\n\n"
           "Used in:\n"
           "    SpPropService",
    .fields = fields,
    .read_only = true,
};

// The module's only setup step; a negative result from define_record fails the import.
int exec(PyObject* m) { return vorn::define_record<spec>(m, SpSatData_Type); }

}  // namespace

VORN_MODULE(numeric_craft_data, exec)
