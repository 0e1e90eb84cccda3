// LambertProblem: every solution of a multi-revolution Lambert problem, kept
// as two lists of Vector3 that importers read straight from the instance.
#include "vorn/astro/lambert_pykep.hpp"
#include <vector>
#include "vorn/astro/lambert_izzo.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = LambertProblem;

PyTypeObject LambertProblem_Type;
LambertProblem_table table;
PyTypeObject* Vector3_Type = nullptr;
Vector3_table* vector_table = nullptr;

vorn::signature new_sig{"__cinit__", 4, {"r1", "r2", "tof", "mu", "prograde", "max_revs"}};


// Solves from the bound arguments; null with the exception set.
PyObject* construct(PyTypeObject* t, PyObject** objs) {
    PyObject *r1 = nullptr, *r2 = nullptr;
    double tof = 0, mu = 0;
    bool prograde = true;
    int32_t max_revs = 0;
    if (!vorn::unpack(new_sig, objs, vorn::object_arg{r1, Vector3_Type, false},
                      vorn::object_arg{r2, Vector3_Type, false}, tof, mu, prograde, max_revs))
        return nullptr;
    if (max_revs < 0) {
        PyErr_SetString(PyExc_ValueError, "max_revs must not be negative");
        return nullptr;
    }
    lambert::geometry g;
    std::vector<lambert::solution> solutions;
    if (!g.check(reinterpret_cast<Vector3*>(r1), reinterpret_cast<Vector3*>(r2), tof, mu) ||
        !vorn::guarded([&] { return lambert::izzo(g, tof, mu, prograde, max_revs, solutions); },
                       false))
        return nullptr;
    auto n = static_cast<Py_ssize_t>(solutions.size());
    vorn::ref departure = vorn::ref::steal(PyList_New(n));
    vorn::ref arrival = vorn::ref::steal(PyList_New(n));
    if (!departure || !arrival) return nullptr;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* a = lambert::new_vector(Vector3_Type, vector_table, solutions[i].v1);
        if (!a) return nullptr;
        PyList_SET_ITEM(departure.get(), i, a);
        PyObject* b = lambert::new_vector(Vector3_Type, vector_table, solutions[i].v2);
        if (!b) return nullptr;
        PyList_SET_ITEM(arrival.get(), i, b);
    }
    PyObject* o = vorn::new_with_table(t, &table);
    if (!o) return nullptr;
    auto* self = reinterpret_cast<Self*>(o);
    self->departure_velocities = departure.release();
    self->arrival_velocities = arrival.release();
    self->tof = tof;
    self->mu = mu;
    self->prograde = prograde;
    self->max_revs = max_revs;
    return o;
}

PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* objs[6];
    return vorn::parse_args(new_sig, args, kwds, objs) ? construct(t, objs) : nullptr;
}

// Calls of the class itself skip the argument tuple (Python subclasses go
// through tp_new).
PyObject* vectorcall(PyObject* t, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    PyObject* objs[6];
    return vorn::parse_args(new_sig, args, PyVectorcall_NARGS(nargsf), kwnames, objs)
               ? construct(reinterpret_cast<PyTypeObject*>(t), objs)
               : nullptr;
}

// A problem cleared by the collector keeps None in place of its lists.
const vorn::object_member members[] = {vorn::member(&Self::departure_velocities),
                                       vorn::member(&Self::arrival_velocities)};
const vorn::object_fields fields{members};
using life = vorn::lifecycle<fields>;

Py_ssize_t solution_count(Self* self) { return PyObject_Length(self->departure_velocities); }

PyGetSetDef getset[] = {
    vorn::ro_object<&Self::departure_velocities>(
        "departure_velocities", "Velocity (km/s) at the first position, one Vector3 per solution."),
    vorn::ro_object<&Self::arrival_velocities>(
        "arrival_velocities", "Velocity (km/s) at the second position, one Vector3 per solution."),
    vorn::ro<&Self::tof>("tof", "Time of flight (s)."),
    vorn::ro<&Self::mu>("mu", "Gravitational parameter (km^3/s^2)."),
    vorn::ro<&Self::prograde>("prograde", "Whether the motion is counterclockwise about +z."),
    vorn::ro<&Self::max_revs>("max_revs", "Most revolutions solved for."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    Vector3_Type = vorn::import_class("vexlib.vector3", "Vector3", sizeof(Vector3), vector_table);
    if (!Vector3_Type) return -1;
    table = {solution_count};
    return vorn::define_class(
        m, LambertProblem_Type,
        {.name = "vorn.astro.lambert_pykep.LambertProblem",
         .size = sizeof(Self),
         .doc = "LambertProblem(r1, r2, tof, mu, prograde=True, max_revs=0)\n\n"
                "Every transfer from position r1 to r2 (Vector3, km) in tof seconds about a "
                "body of gravitational parameter mu (km^3/s^2), with up to max_revs complete "
                "revolutions: zero revolutions first, then for each revolution count that has "
                "solutions its two branches. prograde: counterclockwise about +z.",
         .new_ = tp_new,
         .vectorcall = vectorcall,
         .dealloc = life::dealloc,
         .traverse = life::traverse,
         .clear = life::clear,
         .getset = getset,
         .table = &table,
         .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(lambert_pykep, "vorn.astro.lambert_pykep", exec)
