// DllMainService: the process's one root-library service.
#include "vorn/services/facade.hpp"
#include "vorn/services/_root_library_service.hpp"

VORN_FACADE_OF(root_library_service, DllMainService, DllMainWrapper, _DllMainService)
