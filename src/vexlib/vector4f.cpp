// Vector4f: a four-component vector of floats.
#include "vexlib/vector4f.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// Empty until exec passes it to define_class to be filled in.
PyTypeObject Vector4f_Type;

// Native code reads and writes the four floats from the address of x that this returns.
float* data_ptr(Vector4f* self) { return &self->x; }
// Single method table, handed to the constructor template and to define_class as the class's
// table.
Vector4f_table table{data_ptr};

int exec(PyObject* m) {
    // Defines Vector4f in module m during the module's exec step; a failure from define_class
    // fails the whole step.
    return vorn::define_class(m, Vector4f_Type,
                              {.name = VORN_CLASS_NAME(Vector4f),
                               .size = sizeof(Vector4f),
                               .doc = "A four-component vector of floats.",
                               .new_ = vorn::new_ignoring_args<&table>,
                               .table = &table,
                               .describe = vorn::table_slots<Vector4f_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(vector4f, exec)
