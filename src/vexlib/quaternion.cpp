// Quaternion: a quaternion of doubles (vector part x, y, z; scalar part w),
// the identity when new.
#include "vexlib/quaternion.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Quaternion_Type;

double* data_ptr(Quaternion* self) { return &self->x; }
Quaternion_table table{data_ptr};

void identity(PyObject* o) { reinterpret_cast<Quaternion*>(o)->w = 1; }

int exec(PyObject* m) {
    Quaternion_Type = vorn::make_type("vexlib.quaternion.Quaternion", sizeof(Quaternion));
    Quaternion_Type.tp_new = vorn::new_ignoring_args<&table, identity>;
    Quaternion_Type.tp_doc = "A quaternion of doubles (vector part x, y, z; scalar part w),"
                              " the identity when new.";
    if (vorn::add_type(m, &Quaternion_Type) < 0) return -1;
    return vorn::publish_table(&Quaternion_Type, &table);
}

}  // namespace

VORN_MODULE(quaternion, "vexlib.quaternion", exec)
