// LambertProblem: every solution of a multi-revolution Lambert problem, kept
// as two lists of Vector3 that importers read straight from the instance.
#include "vorn/astro/lambert_pykep.hpp"
#include <vector>
#include "vorn/astro/lambert_izzo.hpp"
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = LambertProblem;

// The class object that define_class fills in exec. table holds its one function slot and is
// filled in exec before define_class, because the class definition and each new instance refer to
// &table.
PyTypeObject LambertProblem_Type;
LambertProblem_table table;
// Both stay null until exec imports the Vector3 class. construct and the typed position arguments
// read them at call time, so the class works only after exec has succeeded.
PyTypeObject* Vector3_Type = nullptr;
Vector3_table* vector_table = nullptr;

// Solves on construction; null with the exception set.
PyObject* construct(PyTypeObject* t, Vector3* r1, Vector3* r2, double tof, double mu,
                    bool prograde, int32_t max_revs) {
    // A negative count is refused here, before the geometry is checked or anything is solved.
    if (max_revs < 0) {
        PyErr_SetString(PyExc_ValueError, "max_revs must not be negative");
        return nullptr;
    }
    lambert::geometry g;
    std::vector<lambert::solution> solutions;
    // check and izzo each leave the Python exception set when they fail, so returning null passes
    // it on. izzo must only see a geometry that has passed check.
    if (!g.check(r1, r2, tof, mu) || !lambert::izzo(g, prograde, max_revs, solutions))
        return nullptr;
    auto n = static_cast<Py_ssize_t>(solutions.size());
    // The refs own the lists, so any early return below frees them along with the vectors already
    // stored. PyList_SET_ITEM steals each new vector's reference, and slots not yet filled stay
    // null.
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
    // The instance is created only after both lists are complete, so a failure never leaves a
    // half-filled object. release hands each list's reference over to its field.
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

// The type is named through the address of Vector3_Type, so the check uses the class imported in
// exec rather than the null it holds at static initialisation.
template <vorn::fixed_string N> using position = vorn::typed_arg<N, &Vector3_Type, Vector3*, false>;
using init = vorn::constructor<construct, position<"r1">, position<"r2">, vorn::arg<double, "tof">,
                               vorn::arg<double, "mu">,
                               vorn::defaulted<vorn::arg<bool, "prograde">, "True", true>,
                               vorn::defaulted<vorn::arg<int32_t, "max_revs">, "0", 0>>;

// A problem cleared by the collector keeps None in place of its lists.
const vorn::object_member members[] = {vorn::member(&Self::departure_velocities),
                                       vorn::member(&Self::arrival_velocities)};
// Listing the two object members lets the lifecycle's dealloc, traverse and clear reach both
// lists.
const vorn::object_fields fields{members};
using life = vorn::lifecycle<fields>;

// Only the departure list is measured, and the arrival list is taken to be as long. Once the lists
// are cleared to None, PyObject_Length fails and returns -1 with a TypeError set.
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

// Vector3 is imported first, since construct needs it, and the table is filled before define_class
// publishes it. A failed import returns -1 with the class left undefined.
int exec(PyObject* m) {
    Vector3_Type = vorn::import_class<Vector3>(vector_table);
    if (!Vector3_Type) return -1;
    table = {solution_count};
    return vorn::define_class(
        m, LambertProblem_Type,
        {.name = VORN_CLASS_NAME(LambertProblem),
         .size = sizeof(Self),
         .doc = "Every transfer from position r1 to r2 (Vector3, km) in tof seconds about a "
                "body of gravitational parameter mu (km^3/s^2), with up to max_revs complete "
                "revolutions: zero revolutions first, then for each revolution count in turn "
                "that has solutions its two branches, so that solution i makes (i + 1) // 2 "
                "revolutions. The list ends before a count whose solutions double precision "
                "cannot resolve. prograde: counterclockwise about +z.",
         .new_ = init::tp_new,
         .vectorcall = init::vectorcall,
         .dealloc = life::dealloc,
         .traverse = life::traverse,
         .clear = life::clear,
         .getset = getset,
         .table = &table,
         .describe = vorn::table_slots<LambertProblem_table>::describe,
         .refuse_pickling = vorn::nontrivial_cinit,
         .params = init::params,
         .nparams = init::count});
}

}  // namespace

VORN_MODULE(lambert_pykep, exec)
