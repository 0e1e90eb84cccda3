// Maneuver planning: pairs of burns from the solutions of Lambert's problem
// between two positions or two inertial states. The solvers are the
// companion modules' LambertProblem and lambert_omfes; the module's own
// arithmetic is the time of flight, the arrival time and the velocity
// differences.
#include "vorn/astro/maneuver.hpp"
#include "vexlib/import_all.hpp"
#include "vorn/astro/lambert.hpp"
#include "vorn/astro/lambert_pykep.hpp"
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using vorn::ref;

// Every LambertProblem that solve builds uses this value, so the planners here always solve about
// this one body, in km and seconds.
constexpr double mu_earth = 398600.4418;  // km^3/s^2
constexpr double seconds_per_day = 86400.0;
// plan_pykep_body asks for up to this many revolutions but uses only solution 0. The count it
// prints is the only sign of the other solutions.
constexpr int pykep_max_revs = 5;

// The types are filled by define_record in exec, and the pointers by its imports. Functions and
// typed arguments read them when they are called, so they work only after exec has succeeded.
PyTypeObject SatBurn_Type, LambertMultiRevResult_Type;
PyTypeObject* Vector3_Type = nullptr;
PyTypeObject* ECI_Date_Type = nullptr;
PyTypeObject* LambertProblem_Type = nullptr;
LambertProblem_table* problem_table = nullptr;
lambert::omfes_fn lambert_omfes = nullptr;
lambert::solver_fn lambert_u = nullptr;
lambert::solver_fn lambert_battin = nullptr;
// Every burn built without a velocity change holds this one vector.
PyObject* default_delta_v = nullptr;

// ---- records ------------------------------------------------------------------

const vorn::field burn_fields[] = {
    {"time", &SatBurn::time, "Time of the burn."},
    vorn::field{"delta_v", &SatBurn::delta_v, "Velocity change to apply (km/s)."}
        .typed<&Vector3_Type>()
        .init(&default_delta_v),
};
// Read-only records cannot be changed once made, so new_burn writes the struct fields directly
// after allocating.
const vorn::record_spec burn_spec{.name = VORN_IMPORT_PATH ".SatBurn",
                            .size = sizeof(SatBurn),
                            .doc = "One impulsive burn, a time and a velocity change (by default "
                                   "one zero Vector3 that every burn shares).",
                            .fields = burn_fields,
                            .read_only = true};

// init_new gives each result its own fresh list at construction, which plan_lambert_body then
// appends to.
const vorn::field result_fields[] = {
    vorn::field{"burns", &LambertMultiRevResult::burns,
                "(departure burn, arrival burn) of each Lambert solution, in the solver's order."}
        .init_new<&PyList_Type>(),
};
// ignoring_args lets plan_lambert_body build an empty result by calling the class with no
// arguments.
const vorn::record_spec result_spec{.name = VORN_IMPORT_PATH ".LambertMultiRevResult",
                              .size = sizeof(LambertMultiRevResult),
                              .doc = "The burn pairs of every Lambert solution.",
                              .fields = result_fields,
                              .construct = vorn::construction::ignoring_args,
                              .read_only = true};

// A burn built here: the time is a double and the change a Vector3 or None.
PyObject* new_burn(double time, PyObject* delta_v) {
    // tp_alloc skips the record's constructor, so the shared default_delta_v is never used here,
    // and both fields are set by hand. On failure the null result is returned with the exception
    // already set.
    PyObject* o = SatBurn_Type.tp_alloc(&SatBurn_Type, 0);
    if (o) {
        auto* b = reinterpret_cast<SatBurn*>(o);
        b->time = time;
        // The burn takes its own reference, and the caller keeps the one it passed in.
        b->delta_v = Py_NewRef(delta_v);
    }
    return o;
}

// ---- helpers --------------------------------------------------------------------

// A value that must be a Vector3 before it is used as one.
bool is_vector(PyObject* o) { return vorn::check_set_type(o, Vector3_Type, false); }

// a - b through a's own subtraction (a Python subclass's override runs).
PyObject* subtract(PyObject* a, PyObject* b) {
    // The vtable call assumes a is a Vector3. Every caller checks this first, either through
    // is_vector or velocity or through a typed argument.
    auto* v = reinterpret_cast<Vector3*>(a);
    return v->__pyx_vtab->subtract(v, reinterpret_cast<Vector3*>(b), 0);
}

// Null with the exception set, usually AttributeError, when the attribute is missing.
ref attr(PyObject* o, const char* name) {
    return ref::steal(PyObject_GetAttr(o, vorn::intern(name)));
}

// (end.time - start.time) * 86400 s, computed as Python numbers.
bool time_of_flight(PyObject* start, PyObject* end, double& dt) {
    // Both times are read and combined with Python arithmetic, so any types whose difference times
    // a float converts to a double will do. For example, times of 2.5 and 2.0 give 0.5 × 86400 =
    // 43200 s.
    ref t_end = attr(end, "time");
    if (!t_end) return false;
    ref t_start = attr(start, "time");
    if (!t_start) return false;
    ref diff = ref::steal(PyNumber_Subtract(t_end.get(), t_start.get()));
    if (!diff) return false;
    ref day = ref::steal(PyFloat_FromDouble(seconds_per_day));
    if (!day) return false;
    ref product = ref::steal(PyNumber_Multiply(diff.get(), day.get()));
    return product && vorn::to_double(product.get(), dt);
}

// The problem's own velocity lists, read from the instance.
LambertProblem* as_problem(PyObject* o) {
    // The struct's fields are read directly below, so the object must first be confirmed as the
    // imported LambertProblem class.
    if (!vorn::check_set_type(o, LambertProblem_Type, false)) return nullptr;
    return reinterpret_cast<LambertProblem*>(o);
}

// The class is called the way a Python caller would call it, so its constructor checks the
// positions' types and the values of tof and max_revs. Null with the exception set on any failure.
ref solve(PyObject* r1, PyObject* r2, double tof, bool prograde, int max_revs) {
    ref t, mu, revs;
    if (!(t = ref::steal(PyFloat_FromDouble(tof))) ||
        !(mu = ref::steal(PyFloat_FromDouble(mu_earth))) ||
        !(revs = ref::steal(PyLong_FromLong(max_revs))))
        return {};
    // The order must match the constructor's parameters: r1, r2, tof, mu, prograde, max_revs.
    PyObject* args[] = {r1, r2, t.get(), mu.get(), prograde ? Py_True : Py_False, revs.get()};
    return ref::steal(
        PyObject_Vectorcall(reinterpret_cast<PyObject*>(LambertProblem_Type), args, 6, nullptr));
}

// Element i of a solver's velocity list, which must be a Vector3.
ref velocity(PyObject* list, Py_ssize_t i) {
    // A list that is too short raises IndexError here. The type check matters because subtract
    // reads the element as a Vector3.
    ref v = ref::steal(PySequence_GetItem(list, i));
    if (v && !is_vector(v.get())) return {};
    return v;
}

// The built-in print, called with `n` values and no keywords.
bool print_values(PyObject* const* values, size_t n) {
    // The lookup goes through the current builtins dict, so a replaced print is the one called.
    // When print is missing, this sets the same NameError Python would raise.
    PyObject* print = PyDict_GetItemWithError(PyEval_GetBuiltins(), vorn::intern("print"));
    if (!print) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_NameError, "name 'print' is not defined");
        return false;
    }
    return ref::steal(PyObject_Vectorcall(print, values, n, nullptr)).get() != nullptr;
}

// print(label, dv.x, dv.y, dv.z, dv.magnitude()) for the burn's change.
bool print_burn(const char* label, PyObject* burn) {
    // delta_v is read straight from the struct, but its components are read as attributes, so any
    // object carrying x, y, z and magnitude can be printed.
    PyObject* dv = reinterpret_cast<SatBurn*>(burn)->delta_v;
    ref values[5];
    if (!(values[0] = ref::steal(PyUnicode_FromString(label))) || !(values[1] = attr(dv, "x")) ||
        !(values[2] = attr(dv, "y")) || !(values[3] = attr(dv, "z")) ||
        !(values[4] = ref::steal(PyObject_CallMethodNoArgs(dv, vorn::intern("magnitude")))))
        return false;
    PyObject* raw[5];
    for (int i = 0; i < 5; ++i) raw[i] = values[i].get();
    return print_values(raw, 5);
}

// The two burns of one solution between two states, printed.
PyObject* burns_between(PyObject* start, PyObject* end, PyObject* departure, PyObject* arrival) {
    // The departure burn is departure − start velocity. The start velocity is checked first
    // because subtract reads its argument as a Vector3.
    ref start_vel = attr(start, "vel");
    if (!start_vel || !is_vector(start_vel.get())) return nullptr;
    ref first_change = ref::steal(subtract(departure, start_vel.get()));
    if (!first_change) return nullptr;
    ref end_vel = attr(end, "vel");
    if (!end_vel) return nullptr;
    // The arrival burn is end velocity − arrival velocity, found through the end velocity's own
    // subtract method by name. Its result must be a Vector3 before it goes into a burn.
    ref second_change = ref::steal(
        PyObject_CallMethodOneArg(end_vel.get(), vorn::intern("subtract"), arrival));
    if (!second_change || !vorn::check_set_type(second_change.get(), Vector3_Type)) return nullptr;
    double t1, t2;
    // Each burn's time is the state's time as stored, converted to a double, not the time in
    // seconds used to solve.
    ref time = attr(start, "time");
    if (!time || !vorn::to_double(time.get(), t1)) return nullptr;
    ref first = ref::steal(new_burn(t1, first_change.get()));
    if (!first) return nullptr;
    time = attr(end, "time");
    if (!time || !vorn::to_double(time.get(), t2)) return nullptr;
    ref second = ref::steal(new_burn(t2, second_change.get()));
    // Both burns are printed before the tuple is built. If either print fails, the whole plan
    // fails.
    if (!second || !print_burn("Burn1:", first.get()) || !print_burn("Burn2:", second.get()))
        return nullptr;
    return PyTuple_Pack(2, first.get(), second.get());
}

// Exactly two values out of a solver's result, with the messages of tuple
// unpacking.
bool unpack_two(PyObject* r, ref& a, ref& b) {
    // For n = 1 the "%.1s" prints nothing, giving "need more than 1 value to unpack". For 0 it
    // prints "s", giving "need more than 0 values to unpack".
    auto too_few = [](Py_ssize_t n) {
        PyErr_Format(PyExc_ValueError, "need more than %zd value%.1s to unpack", n,
                     n == 1 ? "" : "s");
        return false;
    };
    auto too_many = [] {
        PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zd)", Py_ssize_t{2});
        return false;
    };
    // Only exact tuples and lists take this fast path. Subclasses, which may override iteration,
    // go through the iterator.
    if (PyTuple_CheckExact(r) || PyList_CheckExact(r)) {
        Py_ssize_t n = PySequence_Fast_GET_SIZE(r);
        if (n > 2) return too_many();
        if (n < 2) return too_few(n);
        a = ref::borrow(PySequence_Fast_GET_ITEM(r, 0));
        b = ref::borrow(PySequence_Fast_GET_ITEM(r, 1));
        return true;
    }
    ref it = ref::steal(PyObject_GetIter(r));
    if (!it) return false;
    ref* slots[] = {&a, &b};
    for (Py_ssize_t i = 0; i < 2; ++i) {
        *slots[i] = ref::steal(PyIter_Next(it.get()));
        // PyIter_Next returns null both when the items run out and when iteration fails, and only
        // a set error tells the two apart.
        if (!*slots[i]) return PyErr_Occurred() ? false : too_few(i);
    }
    // A third item means the result was too long. A null here is either the end of iteration or an
    // error, and the check below tells which.
    ref extra = ref::steal(PyIter_Next(it.get()));
    if (extra) return too_many();
    return !PyErr_Occurred();
}

PyObject* obj(void* p) { return reinterpret_cast<PyObject*>(p); }

// ---- the planners -----------------------------------------------------------------

PyObject* plan_lambert_body(Vector3* r_initial, Vector3* v_initial, double time_sec,
                            Vector3* r_final, Vector3* v_final, double deltat_sec,
                            bool is_prograde, int32_t max_revs) {
    // The positions are checked by the LambertProblem constructor that solve calls.
    ref problem = solve(obj(r_initial), obj(r_final), deltat_sec, is_prograde, max_revs);
    if (!problem) return nullptr;
    LambertProblem* p = as_problem(problem.get());
    if (!p) return nullptr;
    // Calling the record class with no arguments gives an empty result with a new burns list.
    ref result = ref::steal(PyObject_CallNoArgs(obj(&LambertMultiRevResult_Type)));
    if (!result) return nullptr;
    // Failure means the departure list was cleared or replaced with something that has no length.
    Py_ssize_t n = PyObject_Length(p->departure_velocities);
    if (n < 0) return nullptr;
    // The arrival burn happens at departure time plus flight time: 100 s + 3600 s gives 3700 s.
    double arrival_time = time_sec + deltat_sec;
    for (Py_ssize_t i = 0; i < n; ++i) {
        ref departure = velocity(p->departure_velocities, i);
        if (!departure) return nullptr;
        ref arrival = velocity(p->arrival_velocities, i);
        if (!arrival) return nullptr;
        // Departure burn = solution's departure velocity − v_initial, and arrival burn = v_final −
        // solution's arrival velocity.
        ref first_change = ref::steal(subtract(departure.get(), obj(v_initial)));
        if (!first_change) return nullptr;
        ref second_change = ref::steal(subtract(obj(v_final), arrival.get()));
        if (!second_change) return nullptr;
        ref first = ref::steal(new_burn(time_sec, first_change.get()));
        if (!first) return nullptr;
        ref second = ref::steal(new_burn(arrival_time, second_change.get()));
        if (!second) return nullptr;
        ref pair = ref::steal(PyTuple_Pack(2, first.get(), second.get()));
        // Pairs are appended in the solver's order, so pair i belongs to solution i.
        if (!pair ||
            vorn::append_to_field(
                reinterpret_cast<LambertMultiRevResult*>(result.get())->burns, pair.get()) < 0)
            return nullptr;
    }
    return result.release();
}

// The states may be None (their attributes are read as any object's).
PyObject* plan_omfes_body(ECI_Date* start_state, ECI_Date* end_state) {
    PyObject* start = obj(start_state);
    PyObject* end = obj(end_state);
    double dt;
    // The flight time comes from the states' own time attributes, with no separate argument.
    if (!time_of_flight(start, end, dt)) return nullptr;
    ref r1 = attr(start, "pos");
    if (!r1 || !is_vector(r1.get())) return nullptr;
    ref r2 = attr(end, "pos");
    if (!r2 || !is_vector(r2.get())) return nullptr;
    // lambert_omfes reads the positions as Vector3, so both are type-checked before the cast.
    ref solution = ref::steal(lambert_omfes(reinterpret_cast<Vector3*>(r1.get()),
                                            reinterpret_cast<Vector3*>(r2.get()), dt, 1));
    if (!solution) return nullptr;
    ref departure, arrival;
    // The solver's result must give exactly two Vector3 values, the departure and arrival
    // velocities, before any burn is built.
    if (!unpack_two(solution.get(), departure, arrival) || !is_vector(departure.get()) ||
        !is_vector(arrival.get()))
        return nullptr;
    return burns_between(start, end, departure.get(), arrival.get());
}

PyObject* plan_pykep_body(ECI_Date* start_state, ECI_Date* end_state) {
    PyObject* start = obj(start_state);
    PyObject* end = obj(end_state);
    double dt;
    if (!time_of_flight(start, end, dt)) return nullptr;
    ref r1 = attr(start, "pos");
    if (!r1) return nullptr;
    ref r2 = attr(end, "pos");
    if (!r2) return nullptr;
    // The positions are not checked here; the LambertProblem constructor that solve calls checks
    // them.
    ref problem = solve(r1.get(), r2.get(), dt, true, pykep_max_revs);
    if (!problem) return nullptr;
    LambertProblem* p = as_problem(problem.get());
    if (!p) return nullptr;
    Py_ssize_t n = PyObject_Length(p->departure_velocities);
    if (n < 0) return nullptr;
    ref label, count;
    // This line is printed before the velocities are read, so it is still printed if reading
    // solution 0 fails.
    if (!(label = ref::steal(PyUnicode_FromString("# OF ITERS AVAILABLE:"))) ||
        !(count = ref::steal(PyLong_FromSsize_t(n))))
        return nullptr;
    PyObject* line[] = {label.get(), count.get()};
    if (!print_values(line, 2)) return nullptr;
    // Solution 0 is the zero-revolution transfer, since the solver lists that first.
    ref departure = velocity(p->departure_velocities, 0);
    if (!departure) return nullptr;
    ref arrival = velocity(p->arrival_velocities, 0);
    if (!arrival) return nullptr;
    return burns_between(start, end, departure.get(), arrival.get());
}

// ---- functions and entry points ------------------------------------------------------

// The entry points test their objects as the functions do: a native caller's
// null or foreign vector is refused rather than read.
template <vorn::fixed_string N> using vector = vorn::typed_arg<N, &Vector3_Type, Vector3*, false>;
// Unlike vector, state leaves the last flag at its default; the planners read a state's time, pos
// and vel only as attributes.
template <vorn::fixed_string N> using state = vorn::typed_arg<N, &ECI_Date_Type, ECI_Date*>;
template <vorn::fixed_string N> using seconds = vorn::arg<double, N>;
using is_prograde = vorn::defaulted<vorn::arg<bool, "is_prograde">, "True", true>;
using max_revs = vorn::defaulted<vorn::arg<int32_t, "max_revs">, "10", 10>;
using planned = vorn::object_result;

using plan_lambert = vorn::function<"plan_lambert", planned, plan_lambert_body, nullptr,
                                    vector<"r_initial">, vector<"v_initial">, seconds<"time_sec">,
                                    vector<"r_final">, vector<"v_final">, seconds<"deltat_sec">,
                                    is_prograde, max_revs>;
using plan_lambert_omfes = vorn::function<"plan_lambert_omfes", planned, plan_omfes_body,
                                          nullptr, state<"start">, state<"end">>;
using plan_lambert_pykep = vorn::function<"plan_lambert_pykep", planned, plan_pykep_body,
                                          nullptr, state<"start">, state<"end">>;

// plan_lambert's entry point takes its optional arguments as a struct (null:
// none given).
PyObject* plan_lambert_entry(Vector3* r_initial, Vector3* v_initial, double time_sec,
                             Vector3* r_final, Vector3* v_final, double deltat_sec, int flag,
                             maneuver::plan_lambert_args* opt) {
    // count tells how many optional fields the caller set, in order. For example, count 1 with
    // is_prograde 0 gives prograde false and the default 10 revolutions.
    bool prograde = is_prograde::initial;
    int32_t revs = max_revs::initial;
    if (opt && opt->count >= 1) prograde = opt->is_prograde != 0;
    if (opt && opt->count >= 2) revs = opt->max_revs;
    return plan_lambert::entry(r_initial, v_initial, time_sec, r_final, v_final, deltat_sec,
                               prograde, revs, flag);
}

// The functions, entry points and records are registered before the imports. This works because
// they read the imported types only when called. If anything fails, -1 is returned and the module
// is not created.
int exec(PyObject* m) {
    maneuver::plan_lambert_fn lambert = plan_lambert_entry;
    maneuver::plan_states_fn omfes = plan_lambert_omfes::entry, pykep = plan_lambert_pykep::entry;
    if (vorn::add_functions<plan_lambert, plan_lambert_omfes, plan_lambert_pykep>(m) < 0 ||
        VORN_EXPORT_ENTRY(m, maneuver::plan_lambert_entry, lambert) < 0 ||
        VORN_EXPORT_ENTRY(m, maneuver::plan_lambert_omfes_entry, omfes) < 0 ||
        VORN_EXPORT_ENTRY(m, maneuver::plan_lambert_pykep_entry, pykep) < 0)
        return -1;
    if (vorn::define_record<burn_spec>(m, SatBurn_Type) < 0 ||
        vorn::define_record<result_spec>(m, LambertMultiRevResult_Type) < 0)
        return -1;
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    if (!vorn::import_classes({{vorn::id_of<_AstroState>},
                               {vorn::id_of<ECI_J2K>},
                               {vorn::id_of<ECI_Date>, true, &ECI_Date_Type},
                               {vorn::id_of<EFG>},
                               {vorn::id_of<ECR>}}) ||
        !(LambertProblem_Type = vorn::import_class<LambertProblem>(problem_table)))
        return -1;
    // lambert_u and lambert_battin must be there with their signatures; the
    // planners use lambert_omfes only.
    lambert_u = vorn::import_function(lambert::lambert_u_entry);
    // These pointers are filled only if the other module exports entries with matching signatures.
    // A missing one fails exec.
    lambert_battin = vorn::import_function(lambert::lambert_battin_entry);
    lambert_omfes = vorn::import_function(lambert::lambert_omfes_entry);
    if (!lambert_u || !lambert_battin || !lambert_omfes) return -1;
    // Made last, once Vector3_Type is known. Every SatBurn built through its constructor without a
    // delta_v shares this one object.
    default_delta_v = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(Vector3_Type));
    return default_delta_v ? 0 : -1;
}

}  // namespace

VORN_MODULE(maneuver, exec, true)
