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
    PosVelLLH_Type = vorn::make_type("vorn.data.pos_vel_llh.PosVelLLH", sizeof(PosVelLLH));
    PosVelLLH_Type.tp_new = vorn::new_ignoring_args<&table>;
    PosVelLLH_Type.tp_getset = getset;
    PosVelLLH_Type.tp_doc = "Position, velocity, latitude, longitude and height: nine doubles.";
    if (vorn::add_type(m, &PosVelLLH_Type) < 0) return -1;
    return vorn::publish_table(&PosVelLLH_Type, &table);
}

}  // namespace

VORN_MODULE(pos_vel_llh, "vorn.data.pos_vel_llh", exec)
