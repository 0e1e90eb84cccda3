// Services: the process-wide registry of the native libraries' folder and of
// the services brought up from it. An ordinary Python class (services.py),
// made by the singleton metaclass when the module loads.
#include <unistd.h>
#include <cstddef>
#include <new>
#include <vector>
#include "vorn/metasingleton.hpp"
#include "vorn/runtime/binding.hpp"
#include "vorn/runtime/runtime.hpp"
#include "vorn/services/service_classes.hpp"
#include "vorn/services/services.py.hpp"

namespace {

PyObject* load_from(PyObject* folder) { return vorn::swap_library_folder(folder); }

constexpr char load_from_doc[] =
    "Make folder (a str, or None for the current directory) the folder this thread's bindings "
    "load their libraries from; return the one it replaces.";
using load_from_fn = vorn::function<"_load_from", vorn::object_result, load_from, load_from_doc,
                                    vorn::object_param<"folder">>;

// What the registry has under way in the process: services initialising,
// any number side by side, or one call that changes the registry
// (initialize, deinitialize), which overlaps nothing: the current directory
// is the process's. Each is a turn, `with _Turn(what, change, folder):`,
// taken or refused as it enters, under the interpreter lock with no Python
// code run between the test and the taking, so that of two calls that
// overlap exactly the later is refused. A service's turn makes the registry's
// folder the one its thread's bindings load from while it lasts. Entering and leaving run no Python
// code, so no exception (Ctrl-C) can come between a turn's taking and the
// with statement's hold on it. Nothing here waits, so nothing joins a ring
// of threads waiting for each other's constructions.
struct turn {
    PyObject_HEAD
    PyObject* what;      // a str, for messages
    PyObject* registry;  // a service's turn: the registry, read as the turn is taken; else None
    PyObject* replaced;  // the library folder of the turn's thread that the registry's replaced
    PyObject* home;      // the directory to make current again if it ends by an exception
    unsigned long owner;
    bool change;
    bool taken;
};

PyTypeObject Turn_Type;
// The turns taken, in order. Not owned: a turn that its with statement never
// gave back (an exception in a profiler's hook between the block and its
// exit) gives itself back as it is dropped.
std::vector<turn*>* under_way = nullptr;  // kept for the process

turn* as_turn(PyObject* o) { return reinterpret_cast<turn*>(o); }

// The error being raised, kept over a step that may raise its own.
struct kept_error {
    PyObject *type, *value, *tb;
    kept_error() { PyErr_Fetch(&type, &value, &tb); }
    void restore() { PyErr_Restore(type, value, tb); }
};

PyObject* make_turn(PyTypeObject* t, PyObject* what, bool change, PyObject* registry) {
    PyObject* self = t->tp_alloc(t, 0);
    if (!self) return nullptr;
    turn* k = as_turn(self);
    k->what = Py_NewRef(what);
    k->registry = Py_NewRef(registry);
    k->change = change;
    return self;
}

PyObject* refusal(PyObject* what) {
    vorn::ref names = vorn::ref::steal(PyList_New(0));
    for (size_t i = 0; names && i < under_way->size(); ++i)
        if (PyList_Append(names.get(), (*under_way)[i]->what) < 0) names = {};
    vorn::ref sep = names ? vorn::ref::steal(PyUnicode_FromString(" and ")) : vorn::ref{};
    vorn::ref all = sep ? vorn::ref::steal(PyUnicode_Join(sep.get(), names.get())) : vorn::ref{};
    if (all) PyErr_Format(PyExc_RuntimeError, "%U is refused while %U is under way", what, all.get());
    return nullptr;
}

// Give the turn back: the registry's folder and home no longer hold for its
// thread. An error is set only where the thread's folder cannot go back.
bool give_back(turn* k, bool bring_home) {
    if (!k->taken) return true;
    k->taken = false;
    for (size_t i = under_way->size(); i-- > 0;)
        if ((*under_way)[i] == k) {
            under_way->erase(under_way->begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    vorn::ref home = vorn::ref::steal(k->home), replaced = vorn::ref::steal(k->replaced);
    k->home = k->replaced = nullptr;
    if (bring_home && home && home.get() != Py_None) {
        vorn::ref path = vorn::ref::steal(PyUnicode_EncodeFSDefault(home.get()));
        if (!path || chdir(PyBytes_AS_STRING(path.get())) != 0) PyErr_Clear();
    }
    // (Another thread's folder is not this thread's to put back.)
    if (!replaced || k->owner != PyThread_get_thread_ident()) return true;
    return static_cast<bool>(vorn::ref::steal(vorn::swap_library_folder(replaced.get())));
}

// What a service's turn reads of the registry as it is taken (a str, or None
// when the registry has none).
bool read_path(PyObject* registry, const char* name, PyObject*& out) {
    vorn::ref v = vorn::ref::steal(PyObject_GetAttrString(registry, name));
    if (!v) return false;
    if (v.get() != Py_None && !PyUnicode_Check(v.get())) {
        PyErr_Format(PyExc_TypeError, "the registry's %s must be a str or None, not %.200s", name,
                     Py_TYPE(v.get())->tp_name);
        return false;
    }
    out = v.release();
    return true;
}

// Taken, a service's turn makes the registry's folder the one its thread's
// bindings load from, and keeps its home (the caller's directory) to bring
// back should the turn end by an exception. Both are read once the turn is
// taken, when no other call can change them.
PyObject* turn_enter(PyObject* self, PyObject*) {
    turn* k = as_turn(self);
    if (k->taken) {
        PyErr_Format(PyExc_RuntimeError, "%U is under way already", k->what);
        return nullptr;
    }
    for (turn* other : *under_way)
        if (other->change || k->change) return refusal(k->what);
    if (!vorn::guarded([&] { under_way->push_back(k); return true; }, false)) return nullptr;
    k->owner = PyThread_get_thread_ident();
    k->taken = true;
    if (k->registry != Py_None) {
        PyObject* folder = nullptr;
        bool ok = read_path(k->registry, "_service_bin_path", folder) &&
                  read_path(k->registry, "_current_path", k->home);
        vorn::ref held = vorn::ref::steal(folder);
        if (ok) k->replaced = vorn::swap_library_folder(folder);
        if (!ok || !k->replaced) {
            kept_error failure;
            give_back(k, false);
            failure.restore();
            return nullptr;
        }
    }
    Py_RETURN_NONE;
}

// Ended by an exception, a service's turn brings the caller's directory
// back, even where the exception came in before or inside the registry's own
// step that brings it back (a Ctrl-C). The exception goes on, whatever
// becomes of this.
PyObject* turn_exit(PyObject* self, PyObject* args) {
    bool failing = PyTuple_GET_SIZE(args) && PyTuple_GET_ITEM(args, 0) != Py_None;
    if (!give_back(as_turn(self), failing)) return nullptr;
    Py_RETURN_FALSE;
}

void turn_dealloc(PyObject* self) {
    turn* k = as_turn(self);
    if (k->taken) {  // never given back by its with statement: it ended by an exception
        kept_error failure;
        if (!give_back(k, true)) PyErr_Clear();
        failure.restore();
    }
    Py_XDECREF(k->what);
    Py_XDECREF(k->registry);
    Py_XDECREF(k->replaced);
    Py_XDECREF(k->home);
    Py_TYPE(self)->tp_free(self);
}

PyMethodDef turn_methods[] = {
    {"__enter__", turn_enter, METH_NOARGS,
     "__enter__($self, /)\n--\n\nTake the turn, or raise RuntimeError."},
    {"__exit__", turn_exit, METH_VARARGS, "__exit__($self, /, *exc_info)\n--\n\nGive the turn back."},
    {nullptr, nullptr, 0, nullptr},
};

using turn_init = vorn::constructor<make_turn, vorn::typed_arg<"what", &PyUnicode_Type, PyObject*, false>,
                                    vorn::arg<bool, "change">, vorn::object_param<"registry">>;

// In a child after a fork, where only this thread runs: the other threads'
// turns are over. True when one of them initialised a service and this
// thread initialises none: the current directory is then the library
// folder, with no one to bring the caller's back.
PyObject* forget_turns() {
    unsigned long me = PyThread_get_thread_ident();
    bool others_loading = false, mine_loading = false;
    for (size_t i = under_way->size(); i-- > 0;) {
        turn* k = (*under_way)[i];
        if (k->owner == me) {
            mine_loading |= !k->change;
            continue;
        }
        others_loading |= !k->change;
        k->taken = false;  // its library folder was its thread's, gone with it
        under_way->erase(under_way->begin() + static_cast<std::ptrdiff_t>(i));
    }
    return PyBool_FromLong(others_loading && !mine_loading);
}

constexpr char forget_turns_doc[] =
    "After a fork, in the child: forget the turns of the threads it does not have; true when "
    "the current directory was left in the library folder by one of them.";
using forget_turns_fn =
    vorn::function<"_forget_turns", vorn::object_result, forget_turns, forget_turns_doc>;

int exec(PyObject* m) {
    if (!under_way && !(under_way = new (std::nothrow) std::vector<turn*>)) {
        PyErr_NoMemory();
        return -1;
    }
    if (vorn::add_functions<load_from_fn, forget_turns_fn>(m) < 0) return -1;
    if (vorn::define_class(m, Turn_Type,
                           {.name = VORN_IMPORT_PATH "._Turn",
                            .size = sizeof(turn),
                            .doc = "A turn of the registry's: a context manager.",
                            .new_ = turn_init::tp_new,
                            .dealloc = turn_dealloc,
                            .methods = turn_methods,
                            .subclassable = false,
                            .params = turn_init::params,
                            .nparams = turn_init::count}) < 0)
        return -1;
    vorn::ref meta = vorn::import_from(Metasingleton_class.module, Metasingleton_class.name);
    if (!meta || vorn::add_object(m, Metasingleton_class.name, meta.get()) < 0) return -1;
    return vorn::run_embedded(m, services_py);
}

}  // namespace

static_assert(std::string_view(vorn::services::classes::Services.module) == VORN_IMPORT_PATH,
              "Services is declared in another module (service_classes.hpp)");
VORN_MODULE(services, exec)
