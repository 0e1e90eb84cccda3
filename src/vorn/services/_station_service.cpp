// _SensorService: brings Sensor.dll up and reads its information text.
#include "vorn/services/base_service.hpp"
#include "vorn/wrappers/station_wrapper.hpp"

namespace {

// Read by VORN_SERVICE: the binding class, the class name, the member holding the binding, and the
// checksum that pickled state is checked against.
struct _station_service {
    using binding = SensorWrapper;
    static constexpr const char* name = "_SensorService";
    static constexpr const char* member = "_station_wrapper";
    static constexpr int32_t checksum = 0x0283c78;
};
VORN_BASE_DOCS(Sensor, SensorInit, SensorGetInfo)

}  // namespace

// Slots 3 and 4: init takes the root handle, and info fills a 128-character output text returned
// as a str.
#define METHODS(M) M(SensorInit, status, i64<"apPtr">) M(SensorGetInfo, outputs, text_out<128>)
VORN_SERVICE(_station_service, METHODS)
