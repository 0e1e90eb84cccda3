// Vector3f: a three-component vector of floats.
#include "vexlib/vector3f.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector3f_Type;

float* data_ptr(Vector3f* self) { return &self->x; }
Vector3f_table table{data_ptr};

int exec(PyObject* m) {
    Vector3f_Type = vorn::make_type("vexlib.vector3f.Vector3f", sizeof(Vector3f));
    Vector3f_Type.tp_new = vorn::new_ignoring_args<&table>;
    Vector3f_Type.tp_doc = "A three-component vector of floats.";
    if (vorn::add_type(m, &Vector3f_Type) < 0) return -1;
    return vorn::publish_table(&Vector3f_Type, &table);
}

}  // namespace

VORN_MODULE(vector3f, "vexlib.vector3f", exec)
