// Matrix4: a 4x4 matrix of doubles, the identity when new, with the rotation
// factories that turn a row vector (v times the matrix) by +a about an axis.
#include "vexlib/matrix4.hpp"
#include <cmath>
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// The class object, handed to define_class in exec; make creates every instance of it through
// new_with_table.
PyTypeObject Matrix4_Type;

// The method table's only entry: the address of m[0], where the 16 row-major elements begin.
double* data_ptr(Matrix4* self) { return self->m; }
Matrix4_table table{data_ptr};

// Writes only the four diagonal entries: 5 * i gives 0, 5, 10, 15, which under m[4i + j] is row i,
// column i; no other element is touched.
void identity(PyObject* o) {
    auto* self = reinterpret_cast<Matrix4*>(o);
    for (int i = 0; i < 4; ++i) self->m[5 * i] = 1;
}

// A new identity matrix whose elements `set` then adjusts.
template <class Set>
PyObject* make(double a, Set set) {
    // A null object is passed straight back, so identity and set never run on a failed allocation.
    PyObject* o = vorn::new_with_table(&Matrix4_Type, &table);
    if (!o) return nullptr;
    identity(o);
    set(reinterpret_cast<Matrix4*>(o)->m, std::cos(a), std::sin(a));
    return o;
}

// Row vector times matrix: (1, 0, 0) picks row 0, giving (c, s, 0), so x turns by +a toward y;
// with a = pi/2, x becomes (0, 1, 0) and y (row 1) becomes (-1, 0, 0).
PyObject* rotation_z(double a) {
    return make(a, [](double* m, double c, double s) {
        m[0] = c, m[1] = s;
        m[4] = -s, m[5] = c;
    });
}

// Row 2 is (s, 0, c), so (0, 0, 1) turns by +a toward x; x itself (row 0) becomes (c, 0, -s),
// which for a = pi/2 is (0, 0, -1).
PyObject* rotation_y(double a) {
    return make(a, [](double* m, double c, double s) {
        m[0] = c, m[2] = -s;
        m[8] = s, m[10] = c;
    });
}

constexpr char rotation_z_doc[] = "Rotation by a radians about z.";
constexpr char rotation_y_doc[] = "Rotation by a radians about y.";
using angle = vorn::arg<double, "a">;
using create_rotation_z =
    vorn::function<"create_rotation_z", vorn::object_result, rotation_z, rotation_z_doc, angle>;
using create_rotation_y =
    vorn::function<"create_rotation_y", vorn::object_result, rotation_y, rotation_y_doc, angle>;

PyGetSetDef getset[] = {
    vorn::view<&Matrix4::m>("m", "The 16 elements, row-major (a view of its storage)."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    // A null list of method definitions makes exec return -1 before the class exists, so the
    // module's initialisation fails.
    PyMethodDef* defs = vorn::method_defs<create_rotation_z::static_def, create_rotation_y::static_def>();
    if (!defs) return -1;
    return vorn::define_class(m, Matrix4_Type,
                              {.name = VORN_CLASS_NAME(Matrix4),
                               .size = sizeof(Matrix4),
                               .doc = "A 4x4 matrix of doubles, row-major (m[4i + j] is row i, column j); "
                                      "the identity when new.",
                               .new_ = vorn::new_ignoring_args<&table, identity>,
                               .methods = defs,
                               .getset = getset,
                               .table = &table,
                               .describe = vorn::table_slots<Matrix4_table>::describe,
                               .text_signature = vorn::any_arguments});
}

}  // namespace

VORN_MODULE(matrix4, exec)
