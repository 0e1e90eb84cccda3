// LLH: a geodetic position.
#include "vorn/data/llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject LLH_Type;
double* data_ptr(LLH* self) { return &self->latitude; }
LLH_table table{data_ptr};

vorn::signature new_sig{"__cinit__", 0, {"latitude", "longitude", "height"}};

PyGetSetDef getset[] = {
    vorn::rw<&LLH::latitude>("latitude", "Geodetic latitude (deg)."),
    vorn::rw<&LLH::longitude>("longitude", "Longitude (deg)."),
    vorn::rw<&LLH::height>("height", "Height above the ellipsoid (km)."),
    vorn::view<&LLH::latitude, 3>("data", "Latitude, longitude, height (a view of its storage)."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    return vorn::define_class(m, LLH_Type,
                              {.name = "vorn.data.llh.LLH",
                               .size = sizeof(LLH),
                               .doc = "LLH(latitude=0.0, longitude=0.0, height=0.0): geodetic "
                                      "latitude and longitude (deg), height (km).",
                               .new_ = vorn::new_from_doubles<&table, &new_sig, &LLH::latitude, 3>,
                               .getset = getset,
                               .table = &table,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(llh, "vorn.data.llh", exec)
