// Services: the process-wide registry of the native libraries' folder and of
// the services brought up from it. An ordinary Python class (services.py),
// made by the singleton metaclass when the module loads.
#include "vorn/runtime/runtime.hpp"
#include "vorn/services/services.py.hpp"

namespace {

int exec(PyObject* m) { return vorn::run_embedded(m, services_py); }

}  // namespace

VORN_MODULE(services, "vorn.services.services", exec)
