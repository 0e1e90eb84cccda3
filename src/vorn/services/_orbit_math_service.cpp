// _AstroFuncService: brings AstroFunc.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/astro_func_wrapper.hpp"

namespace {

// Traits that VORN_SERVICE reads: the binding type, plus the class name and wrapper member, which
// are the same names the header's VORN_DECLARE_SERVICE uses.
struct _orbit_math_service {
    using binding = AstroFuncWrapper;
    static constexpr const char* name = "_AstroFuncService";
    static constexpr const char* member = "_astro_func_wrapper";
    static constexpr int32_t checksum = 0x8988983;
};
VORN_BASE_DOCS(AstroFunc, AstroFuncInit, AstroFuncGetInfo)

}  // namespace

// The two exports, in slot order; the init takes the root library's handle as apPtr, and the info
// call fills 128 characters.
#define METHODS(M) M(AstroFuncInit, status, i64<"apPtr">) M(AstroFuncGetInfo, outputs, text_out<128>)
VORN_SERVICE(_orbit_math_service, METHODS)
