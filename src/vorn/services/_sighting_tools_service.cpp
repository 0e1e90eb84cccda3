// _ObsOpsService: brings ObsOps.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/obs_ops_wrapper.hpp"

namespace {

// Read by VORN_SERVICE: the binding class, the class name, the member holding the binding, and the
// checksum that pickled state is checked against.
struct _sighting_tools_service {
    using binding = ObsOpsWrapper;
    static constexpr const char* name = "_ObsOpsService";
    static constexpr const char* member = "_obs_ops_wrapper";
    static constexpr int32_t checksum = 0x2c61683;
};
VORN_BASE_DOCS(ObsOps, ObsOpsInit, ObsOpsGetInfo)

}  // namespace

// Slots 3 and 4: init takes the root handle, and info fills a 128-character output text returned
// as a str.
#define METHODS(M) M(ObsOpsInit, status, i64<"apPtr">) M(ObsOpsGetInfo, outputs, text_out<128>)
VORN_SERVICE(_sighting_tools_service, METHODS)
