// _TleService: brings Tle.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/tle_wrapper.hpp"

namespace {

// Traits handed to VORN_SERVICE below: TleWrapper as the binding, the service name, the member
// name the header also declares, and a fixed checksum.
struct _elset_service {
    using binding = TleWrapper;
    static constexpr const char* name = "_TleService";
    static constexpr const char* member = "_tle_wrapper";
    static constexpr int32_t checksum = 0x8a1a38d;
};
VORN_BASE_DOCS(Tle, TleInit, TleGetInfo)

}  // namespace

// TleInit first, then TleGetInfo, the same two names given to VORN_BASE_DOCS.
#define METHODS(M) M(TleInit, status, i64<"apPtr">) M(TleGetInfo, outputs, text_out<128>)
VORN_SERVICE(_elset_service, METHODS)
