// RngAzElArray: one topocentric observation geometry.
#include "vorn/data/astro_func/slant_bearing_array.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = RngAzElArray;
PyTypeObject RngAzElArray_Type;
// Returns the address of rng. The header's static_assert keeps the six doubles contiguous, so a
// native call can treat them as one array of six.
double* data_ptr(S* self) { return &self->rng; }
RngAzElArray_table table{data_ptr};

// The order matches the struct and the array seen through data_ptr: index 0 is rng and index 5 is
// el_rate.
const vorn::field fields[] = {
    {"rng", &S::rng, "Range in km"},
    {"az", &S::az, "Azimuth in degrees"},
    {"el", &S::el, "Elevation in degrees"},
    {"rng_rate", &S::rng_rate, "Range rate in km/s"},
    {"az_rate", &S::az_rate, "Azimuth rate in degrees/s"},
    {"el_rate", &S::el_rate, "Elevation rate in degrees/s"},
};

// The long text becomes the class docstring, while each attribute's own text comes from `fields`.
const vorn::record_spec spec{.name = VORN_CLASS_NAME(RngAzElArray),
                       .size = sizeof(S),
                       .doc = "Range, azimuth and elevation with their rates\n\n"
                              "    rng: Range in km\n"
                              "    az: Azimuth in degrees\n"
                              "    el: Elevation in degrees\n"
                              "    rng_rate: Range rate (rngdot) in km/s\n"
                              "    az_rate: Azimuth rate (azdot) in degrees/s\n"
                              "    el_rate: Elevation rate (eldot) in degrees/s\n\n"
                              "Used in:\n"
                              "    AstroFuncService.RAEToECI",
                       .fields = fields,
                       .table = &table,
                       .describe = vorn::table_slots<RngAzElArray_table>::describe};

// Every field, doc and the table reach the type through spec alone.
int exec(PyObject* m) { return vorn::define_record<spec>(m, RngAzElArray_Type); }

}  // namespace

VORN_MODULE(slant_bearing_array, exec)
