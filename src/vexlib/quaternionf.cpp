// Quaternionf: a quaternion of floats (vector part x, y, z; scalar part w),
// the identity when new.
#include "vexlib/quaternionf.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Quaternionf_Type;

float* data_ptr(Quaternionf* self) { return &self->x; }
Quaternionf_table table{data_ptr};

void identity(PyObject* o) { reinterpret_cast<Quaternionf*>(o)->w = 1; }

int exec(PyObject* m) {
    Quaternionf_Type = vorn::make_type("vexlib.quaternionf.Quaternionf", sizeof(Quaternionf));
    Quaternionf_Type.tp_new = vorn::new_ignoring_args<&table, identity>;
    Quaternionf_Type.tp_doc = "A quaternion of floats (vector part x, y, z; scalar part w),"
                               " the identity when new.";
    if (vorn::add_type(m, &Quaternionf_Type) < 0) return -1;
    return vorn::publish_table(&Quaternionf_Type, &table);
}

}  // namespace

VORN_MODULE(quaternionf, "vexlib.quaternionf", exec)
