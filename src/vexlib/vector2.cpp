// Vector2: a two-component vector of doubles.
#include "vexlib/vector2.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector2_Type;

double* data_ptr(Vector2* self) { return &self->x; }
Vector2_table table{data_ptr};

int exec(PyObject* m) {
    Vector2_Type = vorn::make_type("vexlib.vector2.Vector2", sizeof(Vector2));
    Vector2_Type.tp_new = vorn::new_ignoring_args<&table>;
    Vector2_Type.tp_doc = "A two-component vector of doubles.";
    if (vorn::add_type(m, &Vector2_Type) < 0) return -1;
    return vorn::publish_table(&Vector2_Type, &table);
}

}  // namespace

VORN_MODULE(vector2, "vexlib.vector2", exec)
