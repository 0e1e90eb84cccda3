// Services: the process-wide registry of the native libraries' folder and of
// the services brought up from it. An ordinary Python class (services.py),
// made by the singleton metaclass when the module loads.
#include <unistd.h>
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
    PyObject* folder;    // the library folder of the turn's thread while it lasts, or None
    PyObject* replaced;  // ... the one that folder replaced, while taken
    PyObject* home;      // the directory to make current again when it ends by an exception, or None
    unsigned long owner;
    bool change;
    bool taken;
};

PyTypeObject Turn_Type;
PyObject* under_way = nullptr;  // the turns taken, in order (a list, kept for the process)

turn* as_turn(PyObject* o) { return reinterpret_cast<turn*>(o); }

PyObject* make_turn(PyTypeObject* t, PyObject* what, bool change, PyObject* folder,
                    PyObject* home) {
    for (PyObject* path : {folder, home})
        if (path != Py_None && !PyUnicode_Check(path)) {
            PyErr_Format(PyExc_TypeError, "a folder of the registry must be a str or None, not %.200s",
                         Py_TYPE(path)->tp_name);
            return nullptr;
        }
    PyObject* self = t->tp_alloc(t, 0);
    if (!self) return nullptr;
    turn* k = as_turn(self);
    k->what = Py_NewRef(what);
    k->folder = Py_NewRef(folder);
    k->home = Py_NewRef(home);
    k->change = change;
    return self;
}

void turn_dealloc(PyObject* self) {
    turn* k = as_turn(self);
    Py_XDECREF(k->what);
    Py_XDECREF(k->folder);
    Py_XDECREF(k->replaced);
    Py_XDECREF(k->home);
    Py_TYPE(self)->tp_free(self);
}

PyObject* refusal(PyObject* what) {
    vorn::ref names = vorn::ref::steal(PyList_New(0));
    for (Py_ssize_t i = 0; names && i < PyList_GET_SIZE(under_way); ++i)
        if (PyList_Append(names.get(), as_turn(PyList_GET_ITEM(under_way, i))->what) < 0)
            names = {};
    vorn::ref sep = names ? vorn::ref::steal(PyUnicode_FromString(" and ")) : vorn::ref{};
    vorn::ref all = sep ? vorn::ref::steal(PyUnicode_Join(sep.get(), names.get())) : vorn::ref{};
    if (all) PyErr_Format(PyExc_RuntimeError, "%U is refused while %U is under way", what, all.get());
    return nullptr;
}

PyObject* turn_enter(PyObject* self, PyObject*) {
    turn* k = as_turn(self);
    if (k->taken) {
        PyErr_Format(PyExc_RuntimeError, "%U is under way already", k->what);
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(under_way); ++i)
        if (as_turn(PyList_GET_ITEM(under_way, i))->change || k->change) return refusal(k->what);
    if (PyList_Append(under_way, self) < 0) return nullptr;
    k->owner = PyThread_get_thread_ident();
    k->taken = true;
    if (k->folder != Py_None) {
        k->replaced = vorn::swap_library_folder(k->folder);
        if (!k->replaced) {
            Py_ssize_t last = PyList_GET_SIZE(under_way) - 1;
            PyList_SetSlice(under_way, last, last + 1, nullptr);  // (appended just now)
            k->taken = false;
            return nullptr;
        }
    }
    Py_RETURN_NONE;
}

// Give the turn back; its thread's library folder goes back to the one it
// replaced. An error is set only where that cannot be done.
bool give_back(turn* k) {
    if (!k->taken) return true;
    k->taken = false;
    for (Py_ssize_t i = PyList_GET_SIZE(under_way); i-- > 0;)
        if (PyList_GET_ITEM(under_way, i) == reinterpret_cast<PyObject*>(k)) {
            vorn::ref hold = vorn::ref::borrow(reinterpret_cast<PyObject*>(k));
            if (PyList_SetSlice(under_way, i, i + 1, nullptr) < 0) return false;
            break;
        }
    if (!k->replaced) return true;
    vorn::ref replaced = vorn::ref::steal(k->replaced);
    k->replaced = nullptr;
    return static_cast<bool>(vorn::ref::steal(vorn::swap_library_folder(replaced.get())));
}

// Ended by an exception: the caller's directory comes back, even where the
// exception came in before or inside the registry's own step that brings it
// back (a Ctrl-C). The exception goes on, whatever becomes of this.
PyObject* turn_exit(PyObject* self, PyObject* args) {
    turn* k = as_turn(self);
    if (k->taken && k->home != Py_None && PyTuple_GET_SIZE(args) && PyTuple_GET_ITEM(args, 0) != Py_None) {
        vorn::ref path = vorn::ref::steal(PyUnicode_EncodeFSDefault(k->home));
        if (!path || chdir(PyBytes_AS_STRING(path.get())) != 0) PyErr_Clear();
    }
    if (!give_back(k)) return nullptr;
    Py_RETURN_FALSE;
}

PyMethodDef turn_methods[] = {
    {"__enter__", turn_enter, METH_NOARGS,
     "__enter__($self, /)\n--\n\nTake the turn, or raise RuntimeError."},
    {"__exit__", turn_exit, METH_VARARGS, "__exit__($self, /, *exc_info)\n--\n\nGive the turn back."},
    {nullptr, nullptr, 0, nullptr},
};

using turn_init = vorn::constructor<make_turn, vorn::typed_arg<"what", &PyUnicode_Type, PyObject*, false>,
                                    vorn::arg<bool, "change">, vorn::object_param<"folder">,
                                    vorn::object_param<"home">>;

// In a child after a fork, where only this thread runs: the other threads'
// turns are over. True when one of them initialised a service and this
// thread initialises none: the current directory is then the library
// folder, with no one to bring the caller's back.
PyObject* forget_turns() {
    unsigned long me = PyThread_get_thread_ident();
    bool others_loading = false, mine_loading = false;
    for (Py_ssize_t i = PyList_GET_SIZE(under_way); i-- > 0;) {
        turn* k = as_turn(PyList_GET_ITEM(under_way, i));
        if (k->owner == me) {
            mine_loading |= !k->change;
            continue;
        }
        others_loading |= !k->change;
        k->taken = false;  // its library folder was its thread's, gone with it
        Py_CLEAR(k->replaced);
        if (PyList_SetSlice(under_way, i, i + 1, nullptr) < 0) return nullptr;
    }
    return PyBool_FromLong(others_loading && !mine_loading);
}

constexpr char forget_turns_doc[] =
    "After a fork, in the child: forget the turns of the threads it does not have; true when "
    "the current directory was left in the library folder by one of them.";
using forget_turns_fn =
    vorn::function<"_forget_turns", vorn::object_result, forget_turns, forget_turns_doc>;

int exec(PyObject* m) {
    if (!under_way && !(under_way = PyList_New(0))) return -1;  // kept for the process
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
