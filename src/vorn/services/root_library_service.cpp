// DllMainService: the process's one root-library service.
#include "vorn/services/_root_library_service.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

const char* source = R"PY(
from vorn.wrappers.root_library_wrapper import DllMainWrapper
from vorn.services._root_library_service import _DllMainService
from vorn.metasingleton import Metasingleton


class DllMainService(_DllMainService, metaclass=Metasingleton):
    __metaclass__ = Metasingleton

    def deinitialize(self):
        super(DllMainService, self).deinitialize()
        DllMainService._deleteInstance(DllMainService)
)PY";

int exec(PyObject* m) {
    // Both classes are taken with the layout this package was built against.
    if (!vorn::import_class("vorn.wrappers.root_library_wrapper", "DllMainWrapper",
                            sizeof(DllMainWrapper)))
        return -1;
    if (!vorn::import_class("vorn.services._root_library_service", "_DllMainService",
                            sizeof(_DllMainService)))
        return -1;
    return vorn::run_source(m, source);
}

}  // namespace

VORN_MODULE(root_library_service, "vorn.services.root_library_service", exec)
