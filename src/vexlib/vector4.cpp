// Vector4: a four-component vector of doubles.
#include "vexlib/vector4.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector4_Type;

double* data_ptr(Vector4* self) { return &self->x; }
Vector4_table table{data_ptr};

int exec(PyObject* m) {
    Vector4_Type = vorn::make_type("vexlib.vector4.Vector4", sizeof(Vector4));
    Vector4_Type.tp_new = vorn::new_ignoring_args<&table>;
    Vector4_Type.tp_doc = "A four-component vector of doubles.";
    if (vorn::add_type(m, &Vector4_Type) < 0) return -1;
    return vorn::publish_table(&Vector4_Type, &table);
}

}  // namespace

VORN_MODULE(vector4, "vexlib.vector4", exec)
