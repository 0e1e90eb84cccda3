// DllMainService: the process's one root-library service.
#include "vorn/services/facade.hpp"
#include "vorn/services/_root_library_service.hpp"

VORN_FACADE(root_library_service, DllMainService,
            {"vorn.wrappers.root_library_wrapper", "DllMainWrapper", sizeof(DllMainWrapper)},
            {"vorn.services._root_library_service", "_DllMainService", sizeof(_DllMainService)})
