// Vector2: a two-component vector of doubles.
#include "vexlib/vector2.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector2_Type;

// The table's only entry: &x as the start of the two consecutive doubles x, y.
double* data_ptr(Vector2* self) { return &self->x; }
Vector2_table table{data_ptr};

int exec(PyObject* m) {
    // No init function is given to new_ignoring_args, so nothing here sets x or y.
    return vorn::define_class(m, Vector2_Type,
                              {.name = VORN_CLASS_NAME(Vector2),
                               .size = sizeof(Vector2),
                               .doc = "A two-component vector of doubles.",
                               .new_ = vorn::new_ignoring_args<&table>,
                               .table = &table,
                               .describe = vorn::table_slots<Vector2_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(vector2, exec)
