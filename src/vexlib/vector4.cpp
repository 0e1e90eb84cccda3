// Vector4: a four-component vector of doubles.
#include "vexlib/vector4.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// Left empty at load; define_class fills it in during exec.
PyTypeObject Vector4_Type;

// Gives native code the address of x, the first of the four doubles.
double* data_ptr(Vector4* self) { return &self->x; }
// The class's only method table, holding data_ptr alone and given both to the argument-ignoring
// constructor and to the class.
Vector4_table table{data_ptr};

int exec(PyObject* m) {
    // Registers Vector4 in module m. define_class's status is the exec step's result.
    return vorn::define_class(m, Vector4_Type,
                              {.name = VORN_CLASS_NAME(Vector4),
                               .size = sizeof(Vector4),
                               .doc = "A four-component vector of doubles.",
                               .new_ = vorn::new_ignoring_args<&table>,
                               .table = &table,
                               .describe = vorn::table_slots<Vector4_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(vector4, exec)
