// ObsService: the process's one observation service.
#include "vorn/runtime/facade.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/services/_sighting_service.hpp"

namespace {

int exec(PyObject* m) {
    return vorn::define_facade(m, "ObsService",
                               {{"vorn.services._sighting_service", "_ObsService",
                                 sizeof(_ObsService)}});
}

}  // namespace

VORN_MODULE(obs_service, "vorn.services.obs_service", exec)
