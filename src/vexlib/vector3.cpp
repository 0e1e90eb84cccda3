// Vector3: three doubles with the vector operations, each overridable by a
// Python subclass when called through the method table.
#include "vexlib/vector3.hpp"
#include <cmath>
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Vector3_Type;
PyTypeObject* Matrix4_Type = nullptr;
Matrix4_table* matrix_table = nullptr;
Vector3_table table;

PyObject* obj(void* p) { return reinterpret_cast<PyObject*>(p); }
Vector3* vec(PyObject* o) { return reinterpret_cast<Vector3*>(o); }

PyObject* make(double x, double y, double z) {
    PyObject* o = vorn::new_with_table(&Vector3_Type, &table);
    if (o) {
        vec(o)->x = x;
        vec(o)->y = y;
        vec(o)->z = z;
    }
    return o;
}

// Arguments from native callers are tested too: a null, None or foreign
// object must not be read as a vector or matrix.
bool arg_ok(void* p, PyTypeObject* type, const char* name) {
    return vorn::check_arg_type(p ? obj(p) : Py_None, type, name, false);
}

// An override's result must be a Vector3 before a native caller reads it as one.
PyObject* checked(PyObject* r) {
    if (r && !vorn::check_set_type(r, &Vector3_Type, false)) {
        Py_DECREF(r);
        return nullptr;
    }
    return r;
}
double checked(double r) { return r; }

// Python results of the slots.
PyObject* as_py(PyObject* r) { return r; }
PyObject* as_py(double r) {
    return r == -1.0 && PyErr_Occurred() ? nullptr : PyFloat_FromDouble(r);
}

#define METHODS(X)                                                                        \
    X(dot) X(magnitude) X(magnitude_squared) X(normalize) X(add) X(subtract) X(scale)     \
    X(cross) X(negate) X(distance) X(angle) X(copy) X(transform) X(transform_point) X(divide)
#define DECLARE_PY(name) PyObject* py_##name(PyObject*, PyObject*);
METHODS(DECLARE_PY)
// Method names, interned at load.
#define DECLARE_NAME(name) PyObject* name_##name = nullptr;
METHODS(DECLARE_NAME)

// Runs a Python subclass's override when the flag allows it.
#define DISPATCH(R, name, ...)                                                            \
    R r_;                                                                                 \
    if (vorn::dispatch_override(obj(self), skip, name_##name, py_##name, r_ __VA_OPT__(, ) __VA_ARGS__)) \
        return checked(r_);

double dot(Vector3* self, Vector3* other, int skip) {
    DISPATCH(double, dot, obj(other))
    if (!arg_ok(other, &Vector3_Type, "other")) return -1;
    return self->x * other->x + self->y * other->y + self->z * other->z;
}

double magnitude(Vector3* self, int skip) {
    DISPATCH(double, magnitude)
    return std::hypot(self->x, self->y, self->z);
}

double magnitude_squared(Vector3* self, int skip) {
    DISPATCH(double, magnitude_squared)
    return self->x * self->x + self->y * self->y + self->z * self->z;
}

PyObject* normalize(Vector3* self, int skip) {
    DISPATCH(PyObject*, normalize)
    double n = std::hypot(self->x, self->y, self->z);
    if (n == 0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "cannot normalize a zero vector");
        return nullptr;
    }
    return make(self->x / n, self->y / n, self->z / n);
}

PyObject* add(Vector3* self, Vector3* other, int skip) {
    DISPATCH(PyObject*, add, obj(other))
    if (!arg_ok(other, &Vector3_Type, "other")) return nullptr;
    return make(self->x + other->x, self->y + other->y, self->z + other->z);
}

PyObject* subtract(Vector3* self, Vector3* other, int skip) {
    DISPATCH(PyObject*, subtract, obj(other))
    if (!arg_ok(other, &Vector3_Type, "other")) return nullptr;
    return make(self->x - other->x, self->y - other->y, self->z - other->z);
}

PyObject* scale(Vector3* self, double s, int skip) {
    DISPATCH(PyObject*, scale, s)
    return make(self->x * s, self->y * s, self->z * s);
}

PyObject* cross(Vector3* self, Vector3* other, int skip) {
    DISPATCH(PyObject*, cross, obj(other))
    if (!arg_ok(other, &Vector3_Type, "other")) return nullptr;
    return make(self->y * other->z - self->z * other->y, self->z * other->x - self->x * other->z,
                self->x * other->y - self->y * other->x);
}

PyObject* negate(Vector3* self, int skip) {
    DISPATCH(PyObject*, negate)
    return make(-self->x, -self->y, -self->z);
}

double distance(Vector3* self, Vector3* other, int skip) {
    DISPATCH(double, distance, obj(other))
    if (!arg_ok(other, &Vector3_Type, "other")) return -1;
    return std::hypot(self->x - other->x, self->y - other->y, self->z - other->z);
}

// atan2 of |a x b| and a . b stays accurate near 0 and pi, where acos does not.
double angle(Vector3* self, Vector3* other, int skip) {
    DISPATCH(double, angle, obj(other))
    if (!arg_ok(other, &Vector3_Type, "other")) return -1;
    double cx = self->y * other->z - self->z * other->y;
    double cy = self->z * other->x - self->x * other->z;
    double cz = self->x * other->y - self->y * other->x;
    return std::atan2(std::hypot(cx, cy, cz),
                      self->x * other->x + self->y * other->y + self->z * other->z);
}

PyObject* copy(Vector3* self, int skip) {
    DISPATCH(PyObject*, copy)
    return make(self->x, self->y, self->z);
}

// The row vector times the matrix's upper-left 3x3 block.
PyObject* transform(Vector3* self, Matrix4* m, int skip) {
    DISPATCH(PyObject*, transform, obj(m))
    if (!arg_ok(m, Matrix4_Type, "m")) return nullptr;
    const double* a = m->m;
    return make(self->x * a[0] + self->y * a[4] + self->z * a[8],
                self->x * a[1] + self->y * a[5] + self->z * a[9],
                self->x * a[2] + self->y * a[6] + self->z * a[10]);
}

// As transform, then the matrix's translation row (m[12], m[13], m[14]).
PyObject* transform_point(Vector3* self, Matrix4* m, int skip) {
    DISPATCH(PyObject*, transform_point, obj(m))
    if (!arg_ok(m, Matrix4_Type, "m")) return nullptr;
    const double* a = m->m;
    return make(self->x * a[0] + self->y * a[4] + self->z * a[8] + a[12],
                self->x * a[1] + self->y * a[5] + self->z * a[9] + a[13],
                self->x * a[2] + self->y * a[6] + self->z * a[10] + a[14]);
}

PyObject* divide(Vector3* self, double s, int skip) {
    DISPATCH(PyObject*, divide, s)
    if (s == 0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
        return nullptr;
    }
    return make(self->x / s, self->y / s, self->z / s);
}

double* data_ptr(Vector3* self) { return &self->x; }

// The Python methods run the class's own body (flag 1).
#define PY_NOARG(name) \
    PyObject* py_##name(PyObject* self, PyObject*) { return as_py(name(vec(self), 1)); }
#define PY_OBJECT(name, Arg)                                             \
    PyObject* py_##name(PyObject* self, PyObject* o) {                  \
        return as_py(name(vec(self), reinterpret_cast<Arg*>(o), 1));     \
    }
#define PY_DOUBLE(name)                                          \
    PyObject* py_##name(PyObject* self, PyObject* o) {          \
        double s;                                                \
        if (!vorn::to_double(o, s)) return nullptr;              \
        return as_py(name(vec(self), s, 1));                     \
    }
PY_OBJECT(dot, Vector3)
PY_NOARG(magnitude)
PY_NOARG(magnitude_squared)
PY_NOARG(normalize)
PY_OBJECT(add, Vector3)
PY_OBJECT(subtract, Vector3)
PY_DOUBLE(scale)
PY_OBJECT(cross, Vector3)
PY_NOARG(negate)
PY_OBJECT(distance, Vector3)
PY_OBJECT(angle, Vector3)
PY_NOARG(copy)
PY_OBJECT(transform, Matrix4)
PY_OBJECT(transform_point, Matrix4)
PY_DOUBLE(divide)

vorn::signature new_sig{"__cinit__", 0, {"x", "y", "z"}};

// Calls of the class itself skip the argument tuple (subclasses, which do not
// inherit this, go through tp_new).
PyObject* construct(PyObject*, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    PyObject* a[3];
    double v[3] = {};
    if (!vorn::parse_args(new_sig, args, PyVectorcall_NARGS(nargsf), kwnames, a) ||
        !vorn::doubles_from_args(a, v, 3))
        return nullptr;
    return make(v[0], v[1], v[2]);
}

PyMethodDef methods[] = {
    {"dot", py_dot, METH_O, "dot(other): the scalar product."},
    {"magnitude", py_magnitude, METH_NOARGS, "The Euclidean length."},
    {"magnitude_squared", py_magnitude_squared, METH_NOARGS, "The squared Euclidean length."},
    {"normalize", py_normalize, METH_NOARGS, "A new unit vector in the same direction."},
    {"add", py_add, METH_O, "add(other): a new vector, self + other."},
    {"subtract", py_subtract, METH_O, "subtract(other): a new vector, self - other."},
    {"scale", py_scale, METH_O, "scale(s): a new vector, self * s."},
    {"cross", py_cross, METH_O, "cross(other): a new vector, self x other."},
    {"negate", py_negate, METH_NOARGS, "A new vector, -self."},
    {"distance", py_distance, METH_O, "distance(other): the length of self - other."},
    {"angle", py_angle, METH_O, "angle(other): the angle between the vectors, radians (0 to pi)."},
    {"copy", py_copy, METH_NOARGS, "A new vector with the same components."},
    {"transform", py_transform, METH_O,
     "transform(m): a new vector, the row vector times the Matrix4's 3x3 block."},
    {"transform_point", py_transform_point, METH_O,
     "transform_point(m): transform(m) plus the Matrix4's translation row."},
    {"divide", py_divide, METH_O, "divide(s): a new vector, self / s."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    vorn::rw<&Vector3::x>("x"),
    vorn::rw<&Vector3::y>("y"),
    vorn::rw<&Vector3::z>("z"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
#define INTERN_NAME(name) \
    if (!name_##name && !(name_##name = vorn::intern(#name))) return -1;
    METHODS(INTERN_NAME)
    Matrix4_Type = vorn::import_class("vexlib.matrix4", "Matrix4", sizeof(Matrix4), matrix_table);
    if (!Matrix4_Type) return -1;
    table = {dot,      magnitude, magnitude_squared, normalize, add,       subtract,
             scale,    cross,     negate,            distance,  angle,     copy,
             transform, transform_point, divide,     data_ptr};
    return vorn::define_class(m, Vector3_Type,
                              {.name = "vexlib.vector3.Vector3",
                               .size = sizeof(Vector3),
                               .doc = "Vector3(x=0.0, y=0.0, z=0.0): three doubles.",
                               .new_ = vorn::new_from_doubles<&table, &new_sig, &Vector3::x, 3>,
                               .vectorcall = construct,
                               .methods = methods,
                               .getset = getset,
                               .table = &table});
}

}  // namespace

VORN_MODULE(vector3, "vexlib.vector3", exec)
