// Vector4f: a four-component vector of floats.
#include "vexlib/vector4f.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector4f_Type;

float* data_ptr(Vector4f* self) { return &self->x; }
Vector4f_table table{data_ptr};

int exec(PyObject* m) {
    Vector4f_Type = vorn::make_type("vexlib.vector4f.Vector4f", sizeof(Vector4f));
    Vector4f_Type.tp_new = vorn::new_ignoring_args<&table>;
    Vector4f_Type.tp_doc = "A four-component vector of floats.";
    if (vorn::add_type(m, &Vector4f_Type) < 0) return -1;
    return vorn::publish_table(&Vector4f_Type, &table);
}

}  // namespace

VORN_MODULE(vector4f, "vexlib.vector4f", exec)
