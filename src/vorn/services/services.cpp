// Services: the process-wide registry of the native libraries' folder and of
// the services brought up from it. An ordinary Python class (services.py),
// made by the singleton metaclass when the module loads.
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
// is the process's. A turn is taken or refused under the interpreter lock
// with no Python code run between the test and the count, so that of two
// calls that overlap exactly the later is refused. Nothing here waits, so
// nothing joins a ring of threads waiting for each other's constructions.
int initialising = 0;
bool changing = false;
PyObject* under_way = nullptr;  // what is under way, for messages (a list of str)

PyObject* take_turn(PyObject* what, bool change) {
    if (changing || (change && initialising)) {
        vorn::ref sep = vorn::ref::steal(PyUnicode_FromString(" and "));
        vorn::ref all = sep ? vorn::ref::steal(PyUnicode_Join(sep.get(), under_way)) : vorn::ref{};
        if (all && !PyUnicode_GET_LENGTH(all.get()))  // taken, not yet named
            all = vorn::ref::steal(PyUnicode_FromString("another call of the registry"));
        if (all) PyErr_Format(PyExc_RuntimeError, "%U is refused while %U is under way", what, all.get());
        return nullptr;
    }
    if (PyList_Append(under_way, what) < 0) return nullptr;
    if (change)
        changing = true;
    else
        ++initialising;
    Py_RETURN_NONE;
}

PyObject* end_turn(PyObject* what, bool change) {
    if (change)
        changing = false;
    else
        --initialising;
    // The entry made last for `what`.
    for (Py_ssize_t i = PyList_GET_SIZE(under_way); i-- > 0;) {
        PyObject* entry = PyList_GET_ITEM(under_way, i);
        if (entry == what || PyUnicode_Compare(entry, what) == 0) {
            if (PyList_SetSlice(under_way, i, i + 1, nullptr) < 0) return nullptr;
            break;
        }
    }
    Py_RETURN_NONE;
}

constexpr char take_turn_doc[] =
    "Begin what (a str naming it) in the registry: a change of the registry when change is "
    "true, else a service's initialisation; RuntimeError when it would overlap a change.";
constexpr char end_turn_doc[] = "End what take_turn began.";
using what_param = vorn::typed_arg<"what", &PyUnicode_Type, PyObject*, false>;
using take_turn_fn = vorn::function<"_take_turn", vorn::object_result, take_turn, take_turn_doc,
                                    what_param, vorn::arg<bool, "change">>;
using end_turn_fn = vorn::function<"_end_turn", vorn::object_result, end_turn, end_turn_doc,
                                   what_param, vorn::arg<bool, "change">>;

int exec(PyObject* m) {
    if (!under_way && !(under_way = PyList_New(0))) return -1;  // kept for the process
    if (vorn::add_functions<load_from_fn, take_turn_fn, end_turn_fn>(m) < 0) return -1;
    return vorn::run_embedded(m, services_py);
}

}  // namespace

static_assert(vorn::services::lives_in(vorn::services::classes::Services, "services"));
VORN_MODULE(services, vorn::services::classes::Services.module, exec)
