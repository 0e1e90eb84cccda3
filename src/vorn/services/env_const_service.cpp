// EnvConstService: the process's one environment-constant service.
#include "vorn/runtime/facade.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/services/_earth_model_service.hpp"

namespace {

int exec(PyObject* m) {
    return vorn::define_facade(m, "EnvConstService",
                               {{"vorn.services._earth_model_service", "_EnvConstService",
                                 sizeof(_EnvConstService)}});
}

}  // namespace

VORN_MODULE(env_const_service, "vorn.services.env_const_service", exec)
