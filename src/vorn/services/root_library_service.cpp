// DllMainService: the process's one root-library service, an ordinary Python
// class (root_library_service.py) over the extension base.
#include "vorn/services/_root_library_service.hpp"
#include "vorn/runtime/runtime.hpp"
#include "vorn/services/root_library_service.py.hpp"

namespace {

int exec(PyObject* m) {
    // Both classes are taken with the layout this package was built against.
    if (!vorn::import_class("vorn.wrappers.root_library_wrapper", "DllMainWrapper",
                            sizeof(DllMainWrapper)))
        return -1;
    if (!vorn::import_class("vorn.services._root_library_service", "_DllMainService",
                            sizeof(_DllMainService)))
        return -1;
    return vorn::run_embedded(m, root_library_service_py);
}

}  // namespace

VORN_MODULE(root_library_service, "vorn.services.root_library_service", exec)
