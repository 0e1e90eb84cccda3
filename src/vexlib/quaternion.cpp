// Quaternion: a quaternion of doubles (vector part x, y, z; scalar part w),
// the identity when new.
#include "vexlib/quaternion.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Quaternion_Type;

// Returns &x as the start of four values, relying on x, y, z, w being declared consecutively.
double* data_ptr(Quaternion* self) { return &self->x; }
Quaternion_table table{data_ptr};

// Only w is written, giving the identity quaternion (0, 0, 0, 1) when x, y and z are zero; the
// rotation it stands for is none.
void identity(PyObject* o) { reinterpret_cast<Quaternion*>(o)->w = 1; }

// The class has no methods or attributes of its own here; its components are reached through the
// table's data_ptr.
int exec(PyObject* m) {
    return vorn::define_class(m, Quaternion_Type,
                              {.name = VORN_CLASS_NAME(Quaternion),
                               .size = sizeof(Quaternion),
                               .doc = "A quaternion of doubles (vector part x, y, z; scalar part w),"
                                      " the identity when new.",
                               .new_ = vorn::new_ignoring_args<&table, identity>,
                               .table = &table,
                               .describe = vorn::table_slots<Quaternion_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(quaternion, exec)
