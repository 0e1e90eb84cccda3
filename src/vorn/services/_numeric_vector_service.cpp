// _SpVecService: brings SpVec.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/sp_vec_wrapper.hpp"

namespace {

// Traits that VORN_SERVICE reads: the binding type, plus the class name and wrapper member, which
// are the same names the header's VORN_DECLARE_SERVICE uses.
struct _numeric_vector_service {
    using binding = SpVecWrapper;
    static constexpr const char* name = "_SpVecService";
    static constexpr const char* member = "_sp_vec_wrapper";
    static constexpr int32_t checksum = 0x73e1a67;
};
VORN_BASE_DOCS(SpVec, SpVecInit, SpVecGetInfo)

}  // namespace

// The two exports, in slot order; the init takes the root library's handle as apPtr.
#define METHODS(M) M(SpVecInit, status, i64<"apPtr">) M(SpVecGetInfo, outputs, text_out<128>)
VORN_SERVICE(_numeric_vector_service, METHODS)
