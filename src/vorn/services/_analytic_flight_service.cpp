// _Sgp4PropService: brings Sgp4Prop.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/analytic_flight_wrapper.hpp"

namespace {

// Descriptor handed to VORN_SERVICE together with METHODS below. It binds Sgp4PropWrapper, names
// the service _Sgp4PropService and gives the member string _analytic_flight_wrapper.
struct _analytic_flight_service {
    using binding = Sgp4PropWrapper;
    static constexpr const char* name = "_Sgp4PropService";
    static constexpr const char* member = "_analytic_flight_wrapper";
    static constexpr int32_t checksum = 0x37c651e;
};
VORN_BASE_DOCS(Sgp4Prop, Sgp4Init, Sgp4GetInfo)

}  // namespace

// There are two entries, in slot order. Sgp4Init takes one int64, apPtr, and yields a status.
// Sgp4GetInfo fills a 128-character text output.
#define METHODS(M) M(Sgp4Init, status, i64<"apPtr">) M(Sgp4GetInfo, outputs, text_out<128>)
VORN_SERVICE(_analytic_flight_service, METHODS)
