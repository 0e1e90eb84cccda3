// Vector3: three doubles with the vector operations, each overridable by a
// Python subclass when called through the method table.
#include "vexlib/vector3.hpp"
#include <cmath>
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector3_Type;
// Null until exec imports the Matrix4 class; transform and transform_point check their argument
// against it.
PyTypeObject* Matrix4_Type = nullptr;
Matrix4_table* matrix_table = nullptr;
// The Vector3 method table, given to class_methods in exec; construct attaches it to every new
// vector.
Vector3_table table;

PyObject* obj(void* p) { return reinterpret_cast<PyObject*>(p); }
Vector3* vec(PyObject* o) { return reinterpret_cast<Vector3*>(o); }

// A new vector of class `t` (Vector3 or a subclass).
PyObject* construct(PyTypeObject* t, double x, double y, double z) {
    // t may be a subclass; components are written only when the object was created, and a null
    // comes back unchanged.
    PyObject* o = vorn::new_with_table(t, &table);
    if (o) {
        vec(o)->x = x;
        vec(o)->y = y;
        vec(o)->z = z;
    }
    return o;
}

// Every result vector is a plain Vector3, even when self is of a subclass.
PyObject* make(double x, double y, double z) { return construct(&Vector3_Type, x, y, z); }

// Arguments from native callers are tested too: a null, None or foreign
// object must not be read as a vector or matrix.
bool arg_ok(void* p, PyTypeObject* type, const char* name) {
    // A null pointer is tested as None, so it fails the check rather than being read; methods
    // returning a double give -1 on this failure, those returning a vector give null.
    return vorn::check_arg_type(p ? obj(p) : Py_None, type, name, false);
}

double dot(Vector3* self, Vector3* other) {
    if (!arg_ok(other, &Vector3_Type, "other")) return -1;
    return self->x * other->x + self->y * other->y + self->z * other->z;
}

// Three-argument hypot avoids the overflow and underflow that squaring the components can cause.
double magnitude(Vector3* self) { return std::hypot(self->x, self->y, self->z); }

// A plain sum of squares, so very large components can overflow to infinity where magnitude would
// not.
double magnitude_squared(Vector3* self) {
    return self->x * self->x + self->y * self->y + self->z * self->z;
}

PyObject* normalize(Vector3* self) {
    double n = std::hypot(self->x, self->y, self->z);
    // Only an exact zero length is refused; for (3, 4, 0), n = 5 and the result is (0.6, 0.8, 0).
    if (n == 0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "cannot normalize a zero vector");
        return nullptr;
    }
    return make(self->x / n, self->y / n, self->z / n);
}

PyObject* add(Vector3* self, Vector3* other) {
    if (!arg_ok(other, &Vector3_Type, "other")) return nullptr;
    return make(self->x + other->x, self->y + other->y, self->z + other->z);
}

PyObject* subtract(Vector3* self, Vector3* other) {
    if (!arg_ok(other, &Vector3_Type, "other")) return nullptr;
    return make(self->x - other->x, self->y - other->y, self->z - other->z);
}

PyObject* scale(Vector3* self, double s) { return make(self->x * s, self->y * s, self->z * s); }

PyObject* cross(Vector3* self, Vector3* other) {
    if (!arg_ok(other, &Vector3_Type, "other")) return nullptr;
    // With (1, 0, 0) x (0, 1, 0): (0*0 - 0*1, 0*0 - 1*0, 1*1 - 0*0) = (0, 0, 1).
    return make(self->y * other->z - self->z * other->y, self->z * other->x - self->x * other->z,
                self->x * other->y - self->y * other->x);
}

PyObject* negate(Vector3* self) { return make(-self->x, -self->y, -self->z); }

double distance(Vector3* self, Vector3* other) {
    if (!arg_ok(other, &Vector3_Type, "other")) return -1;
    return std::hypot(self->x - other->x, self->y - other->y, self->z - other->z);
}

// atan2 of |a x b| and a . b stays accurate near 0 and pi, where acos does not.
double angle(Vector3* self, Vector3* other) {
    if (!arg_ok(other, &Vector3_Type, "other")) return -1;
    double cx = self->y * other->z - self->z * other->y;
    double cy = self->z * other->x - self->x * other->z;
    double cz = self->x * other->y - self->y * other->x;
    // The first argument is never negative, so the result lies in 0 to pi; for (1, 0, 0) and (0,
    // 1, 0), atan2(1, 0) = pi/2.
    return std::atan2(std::hypot(cx, cy, cz),
                      self->x * other->x + self->y * other->y + self->z * other->z);
}

PyObject* copy(Vector3* self) { return make(self->x, self->y, self->z); }

// The row vector times the matrix's upper-left 3x3 block.
PyObject* transform(Vector3* self, Matrix4* m) {
    if (!arg_ok(m, Matrix4_Type, "m")) return nullptr;
    // Uses rows 0 to 2, columns 0 to 2; with rotation_z(pi/2), (1, 0, 0) gives (a[0], a[1], a[2])
    // = (0, 1, 0).
    const double* a = m->m;
    return make(self->x * a[0] + self->y * a[4] + self->z * a[8],
                self->x * a[1] + self->y * a[5] + self->z * a[9],
                self->x * a[2] + self->y * a[6] + self->z * a[10]);
}

// As transform, then the matrix's translation row (m[12], m[13], m[14]).
PyObject* transform_point(Vector3* self, Matrix4* m) {
    if (!arg_ok(m, Matrix4_Type, "m")) return nullptr;
    const double* a = m->m;
    // The point is taken with an implied fourth component of 1; m[15] and column 3 are never read,
    // so nothing is divided.
    return make(self->x * a[0] + self->y * a[4] + self->z * a[8] + a[12],
                self->x * a[1] + self->y * a[5] + self->z * a[9] + a[13],
                self->x * a[2] + self->y * a[6] + self->z * a[10] + a[14]);
}

PyObject* divide(Vector3* self, double s) {
    // Only an exact zero is refused; infinities and NaN pass through to the division.
    if (s == 0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
        return nullptr;
    }
    return make(self->x / s, self->y / s, self->z / s);
}

// Given to class_methods as the address slot of the table, next to the fifteen methods.
double* data_ptr(Vector3* self) { return &self->x; }

// The descriptions: slots 0-14 are flagged (a Python subclass's override runs
// from the table), and an override's vector result must be a Vector3 before
// a native caller reads it as one.
using other = vorn::typed_arg<"other", &Vector3_Type, Vector3*, false>;
using matrix = vorn::typed_arg<"m", &Matrix4_Type, Matrix4*, false>;
using factor = vorn::arg<double, "s">;
using real = vorn::raising_result<double>;
using vector = vorn::typed_result<&Vector3_Type>;

constexpr char dot_doc[] = "The scalar product.";
constexpr char magnitude_doc[] = "The Euclidean length.";
constexpr char magnitude_squared_doc[] = "The squared Euclidean length.";
constexpr char normalize_doc[] = "A new unit vector in the same direction.";
constexpr char add_doc[] = "A new vector, self + other.";
constexpr char subtract_doc[] = "A new vector, self - other.";
constexpr char scale_doc[] = "A new vector, self * s.";
constexpr char cross_doc[] = "A new vector, self x other.";
constexpr char negate_doc[] = "A new vector, -self.";
constexpr char distance_doc[] = "The length of self - other.";
constexpr char angle_doc[] = "The angle between the vectors, radians (0 to pi).";
constexpr char copy_doc[] = "A new vector with the same components.";
constexpr char transform_doc[] =
    "A new vector, the row vector times the Matrix4's 3x3 block.";
constexpr char transform_point_doc[] =
    "As transform(m), plus the Matrix4's translation row.";
constexpr char divide_doc[] = "A new vector, self / s.";

using methods = vorn::method_list<
    vorn::method<"dot", real, dot, dot_doc, other>,
    vorn::method<"magnitude", real, magnitude, magnitude_doc>,
    vorn::method<"magnitude_squared", real, magnitude_squared, magnitude_squared_doc>,
    vorn::method<"normalize", vector, normalize, normalize_doc>,
    vorn::method<"add", vector, add, add_doc, other>,
    vorn::method<"subtract", vector, subtract, subtract_doc, other>,
    vorn::method<"scale", vector, scale, scale_doc, factor>,
    vorn::method<"cross", vector, cross, cross_doc, other>,
    vorn::method<"negate", vector, negate, negate_doc>,
    vorn::method<"distance", real, distance, distance_doc, other>,
    vorn::method<"angle", real, angle, angle_doc, other>,
    vorn::method<"copy", vector, copy, copy_doc>,
    vorn::method<"transform", vector, transform, transform_doc, matrix>,
    vorn::method<"transform_point", vector, transform_point, transform_point_doc, matrix>,
    vorn::method<"divide", vector, divide, divide_doc, factor>>;

// Calls of the class itself skip the argument tuple (subclasses, which do not
// inherit the vectorcall entry, go through tp_new).
template <vorn::fixed_string N> using component = vorn::defaulted<vorn::arg<double, N>, "0.0", 0.0>;
using init = vorn::constructor<construct, component<"x">, component<"y">, component<"z">>;

PyGetSetDef getset[] = {
    vorn::rw<&Vector3::x>("x"),
    vorn::rw<&Vector3::y>("y"),
    vorn::rw<&Vector3::z>("z"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    // Matrix4 must be imported before the class is defined, as the matrix argument checks need its
    // class; on failure exec returns -1 and no Vector3 class is defined.
    Matrix4_Type = vorn::import_class<Matrix4>(matrix_table);
    if (!Matrix4_Type) return -1;
    using address = vorn::native_fn<VORN_SLOT(Vector3_table, data_ptr), data_ptr>;
    using slots = vorn::class_methods<&table, methods, address>;
    // Both the tp_new and the vectorcall path come from init, so each component defaults to 0.0
    // when omitted.
    return slots::define(m, Vector3_Type,
                         {.name = VORN_CLASS_NAME(Vector3),
                          .size = sizeof(Vector3),
                          .doc = "Three doubles.",
                          .new_ = init::tp_new,
                          .vectorcall = init::vectorcall,
                          .getset = getset,
                          .params = init::params,
                          .nparams = init::count});
}

}  // namespace

VORN_MODULE(vector3, exec)
