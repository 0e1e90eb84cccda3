// LamodLook: look angles and the sensor's and satellite's states at one time.
#include "vorn/data/lamod/gaze_look.hpp"
#include "vorn/data/pos_vel_llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = LamodLook;
// Type object that define_record fills in exec.
PyTypeObject LamodLook_Type;
// Set in exec after LamodLook is defined; the init_new of sen_elts and sat_elts makes their
// PosVelLLH records from this type.
PyTypeObject* PosVelLLH_Type = nullptr;
// Returns the address of look_array[0]; the six doubles follow in the order of the named fields
// below.
double* data_ptr(S* self) { return self->look_array; }
// Table whose only slot is data_ptr.
LamodLook_table table{data_ptr};

// look_code starts at -1, so an unfilled record is told apart from a valid look (0). The six named
// fields are views of look_array indices 0 to 5; for example, reading el reads look_array[2].
const vorn::field fields[] = {
    vorn::field{"look_code", &S::look_code,
                "look_code: 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests"}
        .ro()
        .init(-1),
    {"look_array", &S::look_array,
     "look output data: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)"},
    {"time_utc", &S::look_array, 0, "Days Since 1950 UTC (time_utc) in days"},
    {"time_mse", &S::look_array, 1, "Minutes Since Epoch (time_mse) in minutes"},
    {"el", &S::look_array, 2, "Elevation (el) in degrees"},
    {"az", &S::look_array, 3, "Azimuth (az) in degrees"},
    {"rng", &S::look_array, 4, "Range (rng) in km"},
    {"rng_rate", &S::look_array, 5, "Range Rate (rng_rate) in km/sec"},
    // Each record owns two PosVelLLH of its own, made in this order.
    vorn::field{"sen_elts", &S::sen_elts, "sensor's PosVelLLH position, velocity, llh"}
        .ro()
        .init_new<&PosVelLLH_Type>(),
    vorn::field{"sat_elts", &S::sat_elts, "satellite's PosVelLLH position, velocity, llh"}
        .ro()
        .init_new<&PosVelLLH_Type>(),
};

// ignoring_args means constructor arguments set no field; values come from each field's init.
const vorn::record_spec spec{
    .name = VORN_CLASS_NAME(LamodLook),
    .size = sizeof(S),
    .doc = "Look angle data\n\n"
           "    look_code: 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests\n"
           "    look_array: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)\n"
           "    sen_elts: sensor's position, velocity and llh (PosVelLLH)\n"
           "    sat_elts: satellite's position, velocity and llh (PosVelLLH)\n\n"
           "Used in:\n"
           "    LamodService.LamodComputeLookAngle",
    .fields = fields,
    .construct = vorn::construction::ignoring_args,
    .table = &table,
    .describe = vorn::table_slots<LamodLook_table>::describe};

// The record is defined first, then PosVelLLH is imported; the imported table pointer is not kept.
int exec(PyObject* m) {
    if (vorn::define_record<spec>(m, LamodLook_Type) < 0) return -1;
    PosVelLLH_table* pvt;
    PosVelLLH_Type = vorn::import_class<PosVelLLH>(pvt);
    return PosVelLLH_Type ? 0 : -1;
}

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(gaze_look, exec)
