// _SpPropService: brings SpProp.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/sp_prop_wrapper.hpp"

namespace {

// Traits that VORN_SERVICE reads: the binding type, plus the class name and wrapper member, which
// are the same names the header's VORN_DECLARE_SERVICE uses.
struct _numeric_flight_service {
    using binding = SpPropWrapper;
    static constexpr const char* name = "_SpPropService";
    static constexpr const char* member = "_sp_prop_wrapper";
    static constexpr int32_t checksum = 0x3ecc27b;
};
VORN_BASE_DOCS(SpProp, SpPropInit, SpPropGetInfo)

}  // namespace

// The two exports, in slot order; the init takes the root library's handle as apPtr.
#define METHODS(M) M(SpPropInit, status, i64<"apPtr">) M(SpPropGetInfo, outputs, text_out<128>)
VORN_SERVICE(_numeric_flight_service, METHODS)
