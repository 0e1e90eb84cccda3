// PosVelLLH: position, velocity and geodetic position that a native call fills.
#include "vorn/data/pos_vel_llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject PosVelLLH_Type;
double* data_ptr(PosVelLLH* self) { return self->data; }
PosVelLLH_table table{data_ptr};

PyGetSetDef getset[] = {
    vorn::view<&PosVelLLH::data>(
        "data", "Position x, y, z (km), velocity x, y, z (km/s), latitude (deg), "
                "longitude (deg), height (km): a view of the record's own storage."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    return vorn::define_class(
        m, PosVelLLH_Type,
        {.name = "vorn.data.pos_vel_llh.PosVelLLH",
         .size = sizeof(PosVelLLH),
         .doc = "Position, velocity, latitude, longitude and height: nine doubles.",
         .new_ = vorn::new_ignoring_args<&table>,
         .getset = getset,
         .table = &table,
         .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(pos_vel_llh, "vorn.data.pos_vel_llh", exec)
