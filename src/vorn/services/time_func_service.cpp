// TimeFuncService: the process's one time-function service.
#include "vorn/runtime/facade.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/services/_clock_service.hpp"

namespace {

int exec(PyObject* m) {
    return vorn::define_facade(m, "TimeFuncService",
                               {{"vorn.services._clock_service", "_TimeFuncService",
                                 sizeof(_TimeFuncService)}});
}

}  // namespace

VORN_MODULE(time_func_service, "vorn.services.time_func_service", exec)
