// Vector3f: a three-component vector of floats.
#include "vexlib/vector3f.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// The type object is filled in by define_class when exec runs, so nothing may read it before the
// module's exec step.
PyTypeObject Vector3f_Type;

// The method table's only slot: native callers reach the x, y, z floats through the address of x,
// with no Python dispatch.
float* data_ptr(Vector3f* self) { return &self->x; }
// One method table for the class, passed both as the class's table and to the constructor, which
// ignores its arguments.
Vector3f_table table{data_ptr};

int exec(PyObject* m) {
    // The module's exec step, which registers Vector3f in module m and returns define_class's
    // status as its own.
    return vorn::define_class(m, Vector3f_Type,
                              {.name = VORN_CLASS_NAME(Vector3f),
                               .size = sizeof(Vector3f),
                               .doc = "A three-component vector of floats.",
                               .new_ = vorn::new_ignoring_args<&table>,
                               .table = &table,
                               .describe = vorn::table_slots<Vector3f_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(vector3f, exec)
