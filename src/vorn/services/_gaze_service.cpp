// _LamodService: brings Lamod.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/gaze_wrapper.hpp"

namespace {

// Traits handed to VORN_SERVICE below: LamodWrapper as the binding, the service name, the member
// _gaze_wrapper, and a fixed checksum.
struct _gaze_service {
    using binding = LamodWrapper;
    static constexpr const char* name = "_LamodService";
    static constexpr const char* member = "_gaze_wrapper";
    static constexpr int32_t checksum = 0xe0fa9cc;
};
VORN_BASE_DOCS(Lamod, LamodInit, LamodGetInfo)

}  // namespace

// Two rows, Init then GetInfo, named as in VORN_BASE_DOCS.
#define METHODS(M) M(LamodInit, status, i64<"apPtr">) M(LamodGetInfo, outputs, text_out<128>)
VORN_SERVICE(_gaze_service, METHODS)
