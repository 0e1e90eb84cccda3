// _SatStateService: brings SatState.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/craft_status_wrapper.hpp"

namespace {

// Traits that VORN_SERVICE reads: the binding type, plus the class name and wrapper member, which
// are the same names the header's VORN_DECLARE_SERVICE uses.
struct _sat_state_service {
    using binding = SatStateWrapper;
    static constexpr const char* name = "_SatStateService";
    static constexpr const char* member = "_craft_status_wrapper";
    static constexpr int32_t checksum = 0xe2bad53;
};
VORN_BASE_DOCS(SatState, SatStateInit, SatStateGetInfo)

}  // namespace

// The two exports, in slot order; the init takes the root library's handle as apPtr, and the info
// call fills 128 characters.
#define METHODS(M) M(SatStateInit, status, i64<"apPtr">) M(SatStateGetInfo, outputs, text_out<128>)
VORN_SERVICE(_sat_state_service, METHODS)
