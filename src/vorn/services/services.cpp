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

int exec(PyObject* m) {
    if (vorn::add_functions<load_from_fn>(m) < 0) return -1;
    return vorn::run_embedded(m, services_py);
}

}  // namespace

static_assert(vorn::services::lives_in(vorn::services::classes::Services, "services"));
VORN_MODULE(services, vorn::services::classes::Services.module, exec)
