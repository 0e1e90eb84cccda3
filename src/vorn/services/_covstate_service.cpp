// _VcmService: brings Vcm.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/vcm_wrapper.hpp"

namespace {

// Traits handed to VORN_SERVICE below: VcmWrapper as the binding, the service name, the member
// name the header also declares, and a fixed checksum.
struct _covstate_service {
    using binding = VcmWrapper;
    static constexpr const char* name = "_VcmService";
    static constexpr const char* member = "_vcm_wrapper";
    static constexpr int32_t checksum = 0x633ca38;
};
VORN_BASE_DOCS(Vcm, VcmInit, VcmGetInfo)

}  // namespace

// Two rows, Init then GetInfo, named as in VORN_BASE_DOCS.
#define METHODS(M) M(VcmInit, status, i64<"apPtr">) M(VcmGetInfo, outputs, text_out<128>)
VORN_SERVICE(_covstate_service, METHODS)
