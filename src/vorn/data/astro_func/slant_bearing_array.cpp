// RngAzElArray: one topocentric observation geometry.
#include "vorn/data/astro_func/slant_bearing_array.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject RngAzElArray_Type;
double* data_ptr(RngAzElArray* self) { return &self->rng; }
RngAzElArray_table table{data_ptr};

vorn::signature new_sig{"__cinit__", 0, {"rng", "az", "el", "rng_rate", "az_rate", "el_rate"}};

PyGetSetDef getset[] = {
    vorn::rw<&RngAzElArray::rng>("rng", "Range in km"),
    vorn::rw<&RngAzElArray::az>("az", "Azimuth in degrees"),
    vorn::rw<&RngAzElArray::el>("el", "Elevation in degrees"),
    vorn::rw<&RngAzElArray::rng_rate>("rng_rate", "Range rate in km/s"),
    vorn::rw<&RngAzElArray::az_rate>("az_rate", "Azimuth rate in degrees/s"),
    vorn::rw<&RngAzElArray::el_rate>("el_rate", "Elevation rate in degrees/s"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "Range, azimuth and elevation with their rates\n\n"
    "    rng: Range in km\n"
    "    az: Azimuth in degrees\n"
    "    el: Elevation in degrees\n"
    "    rng_rate: Range rate (rngdot) in km/s\n"
    "    az_rate: Azimuth rate (azdot) in degrees/s\n"
    "    el_rate: Elevation rate (eldot) in degrees/s\n\n"
    "Used in:\n"
    "    AstroFuncService.RAEToECI";

int exec(PyObject* m) {
    return vorn::define_class(
        m, RngAzElArray_Type,
        {.name = "vorn.data.astro_func.slant_bearing_array.RngAzElArray",
         .size = sizeof(RngAzElArray),
         .doc = doc,
         .new_ = vorn::new_from_doubles<&table, &new_sig, &RngAzElArray::rng, 6>,
         .getset = getset,
         .table = &table,
         .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(slant_bearing_array, "vorn.data.astro_func.slant_bearing_array", exec)
