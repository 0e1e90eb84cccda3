// _ExtEphemService: brings ExtEphem.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/ext_ephem_wrapper.hpp"

namespace {

// Traits handed to VORN_SERVICE below: ExtEphemWrapper as the binding, the service name, the
// _ext_ephem_wrapper member the header also declares, and a fixed checksum.
struct _foreign_trajectory_service {
    using binding = ExtEphemWrapper;
    static constexpr const char* name = "_ExtEphemService";
    static constexpr const char* member = "_ext_ephem_wrapper";
    static constexpr int32_t checksum = 0x20baf00;
};
VORN_BASE_DOCS(ExtEphem, ExtEphemInit, ExtEphemGetInfo)

}  // namespace

// Two rows, Init then GetInfo, with the same export names given to VORN_BASE_DOCS.
#define METHODS(M) M(ExtEphemInit, status, i64<"apPtr">) M(ExtEphemGetInfo, outputs, text_out<128>)
VORN_SERVICE(_foreign_trajectory_service, METHODS)
