// _BatchDCService: brings BatchDC.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/batch_d_c_wrapper.hpp"

namespace {

// Traits that VORN_SERVICE reads: the binding type, plus the class name and wrapper member, which
// are the same names the header's VORN_DECLARE_SERVICE uses.
struct _orbit_fit_service {
    using binding = BatchDCWrapper;
    static constexpr const char* name = "_BatchDCService";
    static constexpr const char* member = "_batch_d_c_wrapper";
    static constexpr int32_t checksum = 0x4d569ed;
};
VORN_BASE_DOCS(BatchDC, BatchDCInit, BatchDCGetInfo)

}  // namespace

// The two exports, in slot order; the init takes the root library's handle as apPtr.
#define METHODS(M) M(BatchDCInit, status, i64<"apPtr">) M(BatchDCGetInfo, outputs, text_out<128>)
VORN_SERVICE(_orbit_fit_service, METHODS)
