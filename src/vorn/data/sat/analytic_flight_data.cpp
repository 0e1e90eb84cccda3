// Sgp4PropData: an SGP4 propagation result. Records built without a
// position, velocity or geodetic position share the module's defaults.
#include "vorn/data/sat/analytic_flight_data.hpp"
#include "vexlib/import_all.hpp"
#include "vorn/data/llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = Sgp4PropData;
// The type object that define_record fills in exec; it stays empty until the module has run exec.
PyTypeObject Sgp4PropData_Type;
// Set in exec before define_record runs. The pos and vel fields read it through its address, so
// the type only has to exist by import time, not when the table is built.
PyTypeObject* Vector3_Type = nullptr;
PyTypeObject* LLH_Type = nullptr;
// Made once at import and kept for the life of the process.
PyObject* default_pos = nullptr;
// default_pos, default_vel and default_llh are each made by calling their type with no arguments.
PyObject* default_vel = nullptr;
PyObject* default_llh = nullptr;

// The table holds the addresses of the type and default pointers, not their values, so what exec
// stores later is what the fields see.
const vorn::field fields[] = {
    {"time_utc", &S::time_utc, "Resulting time in days since 1950, UTC"},
    {"time_mse", &S::time_mse, "Resulting time in minutes since the satellite's epoch time"},
    vorn::field{"pos", &S::pos,
                "Resulting ECI position vector (km) in True Equator and Mean Equinox of Epoch"}
        .typed<&Vector3_Type>()
        .init(&default_pos),
    vorn::field{"vel", &S::vel,
                "Resulting ECI velocity vector (km/s) in True Equator and Mean Equinox of Epoch"}
        .typed<&Vector3_Type>()
        .init(&default_vel),
    vorn::field{"llh", &S::llh, "Resulting geodetic latitude (deg), longitude(deg), and height (km)"}
        .typed<&LLH_Type>()
        .init(&default_llh),
};

const vorn::record_spec spec{
    .name = VORN_CLASS_NAME(Sgp4PropData),
    .size = sizeof(S),
    .doc = "Propagation data from SGP4 Propagation\n\n"
           "Used in:\n"
           "    Sgp4Service.Sgp4PropDs50UTC\n"
           "    Sgp4Service.Sgp4PropMse",
    .fields = fields,
    .read_only = true,
};

// Returns a new reference, or null when the call fails.
PyObject* make(PyTypeObject* t) { return PyObject_CallNoArgs(reinterpret_cast<PyObject*>(t)); }

// The order of steps matters: the types come first, then the record, then the defaults built from
// those types.
int exec(PyObject* m) {
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    LLH_table* llh_table;
    if (!(LLH_Type = vorn::import_class<LLH>(llh_table))) return -1;
    if (vorn::define_record<spec>(m, Sgp4PropData_Type) < 0) return -1;
    // If default_pos fails, the || stops early and default_vel is never attempted, so it stays
    // null.
    if (!(default_pos = make(Vector3_Type)) || !(default_vel = make(Vector3_Type))) return -1;
    return (default_llh = make(LLH_Type)) ? 0 : -1;
}

}  // namespace

VORN_MODULE(analytic_flight_data, exec)
