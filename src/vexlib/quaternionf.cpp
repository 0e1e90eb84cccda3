// Quaternionf: a quaternion of floats (vector part x, y, z; scalar part w),
// the identity when new.
#include "vexlib/quaternionf.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Quaternionf_Type;

// Hands out &x as the start of the four consecutive floats x, y, z, w.
float* data_ptr(Quaternionf* self) { return &self->x; }
Quaternionf_table table{data_ptr};

// Writes only the scalar part: w = 1 is the identity quaternion when the vector part is zero.
void identity(PyObject* o) { reinterpret_cast<Quaternionf*>(o)->w = 1; }

int exec(PyObject* m) {
    // Defines the class with its table and description only; no methods or attributes are added.
    return vorn::define_class(m, Quaternionf_Type,
                              {.name = VORN_CLASS_NAME(Quaternionf),
                               .size = sizeof(Quaternionf),
                               .doc = "A quaternion of floats (vector part x, y, z; scalar part w),"
                                      " the identity when new.",
                               .new_ = vorn::new_ignoring_args<&table, identity>,
                               .table = &table,
                               .describe = vorn::table_slots<Quaternionf_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(quaternionf, exec)
