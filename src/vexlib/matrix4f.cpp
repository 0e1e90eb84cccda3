// Matrix4f: a 4x4 matrix of floats, row-major (m[4i + j] is row i, column j),
// the identity when new.
#include "vexlib/matrix4f.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// The class object that exec hands to define_class; new_ignoring_args creates instances of it with
// the table below.
PyTypeObject Matrix4f_Type;

// The table's only entry: the address of the first of the 16 floats.
float* data_ptr(Matrix4f* self) { return self->m; }
Matrix4f_table table{data_ptr};

// Sets m[0], m[5], m[10] and m[15] (5 * i for i = 0 to 3), the diagonal under m[4i + j]; every
// other element is left as it is.
void identity(PyObject* o) {
    auto* self = reinterpret_cast<Matrix4f*>(o);
    for (int i = 0; i < 4; ++i) self->m[5 * i] = 1;
}

// Unlike Matrix4, this class adds no methods or attributes, only the table and its description.
int exec(PyObject* m) {
    return vorn::define_class(m, Matrix4f_Type,
                              {.name = VORN_CLASS_NAME(Matrix4f),
                               .size = sizeof(Matrix4f),
                               .doc = "A 4x4 matrix of floats, row-major (m[4i + j] is row i, column j),"
                                      " the identity when new.",
                               .new_ = vorn::new_ignoring_args<&table, identity>,
                               .table = &table,
                               .describe = vorn::table_slots<Matrix4f_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(matrix4f, exec)
