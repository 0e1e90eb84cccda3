// LLH: a geodetic position.
#include "vorn/data/llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject LLH_Type;
double* data_ptr(LLH* self) { return &self->latitude; }
LLH_table table{data_ptr};

vorn::signature new_sig{"__cinit__", 0, {"latitude", "longitude", "height"}};

PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* a[3];
    double lat = 0, lon = 0, h = 0;
    if (!vorn::parse_args(new_sig, args, kwds, a) || !vorn::unpack(new_sig, a, lat, lon, h))
        return nullptr;
    PyObject* o = vorn::new_with_table(t, &table);
    if (o) {
        auto* self = reinterpret_cast<LLH*>(o);
        self->latitude = lat;
        self->longitude = lon;
        self->height = h;
    }
    return o;
}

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
                               .new_ = tp_new,
                               .getset = getset,
                               .table = &table,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(llh, "vorn.data.llh", exec)
