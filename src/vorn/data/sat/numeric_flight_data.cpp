// SpPropData: a special-perturbations propagation result. Records built
// without a position or velocity share the module's two default vectors.
#include "vorn/data/sat/numeric_flight_data.hpp"
#include "vexlib/import_all.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = SpPropData;
// The type object that define_record fills in exec.
PyTypeObject SpPropData_Type;
// Set by exec before define_record runs. pos_j2k and vel_j2k reach it through its address.
PyTypeObject* Vector3_Type = nullptr;
// Made once at import and kept for the life of the process.
PyObject* default_pos = nullptr;
PyObject* default_vel = nullptr;

// The fields follow the struct order: five times, the revolution number, then the two vectors,
// which are typed and default to the shared vectors.
const vorn::field fields[] = {
    {"time_mse", &S::time_mse, "Minutes Since Epoch"},
    {"time_utc", &S::time_utc, "Days since 1950 UTC"},
    {"time_ut1", &S::time_ut1, "Days since 1950 UT1"},
    {"time_tai", &S::time_tai, "Days since 1950 TAI"},
    {"time_et", &S::time_et, "Days since 1950 ET"},
    {"rev_num", &S::rev_num, "The resulting revolution number"},
    vorn::field{"pos_j2k", &S::pos_j2k, "The resuling position vector (km) in MEME of J2K"}
        .typed<&Vector3_Type>()
        .init(&default_pos),
    vorn::field{"vel_j2k", &S::vel_j2k, "The resulting velocity vector (km/s) in MEME of J2K"}
        .typed<&Vector3_Type>()
        .init(&default_vel),
};

// read_only holds for the shared default vectors too: records only point at them.
const vorn::record_spec spec{
    .name = VORN_CLASS_NAME(SpPropData),
    .size = sizeof(S),
    .doc = "Special Peturbation Propagation Data retuned from SpPropService\n\n"
           "Used in:\n"
           "    SpPropService",
    .fields = fields,
    .read_only = true,
};

// Vector3 has to be imported before the record is defined and before the defaults are made.
int exec(PyObject* m) {
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    if (vorn::define_record<spec>(m, SpPropData_Type) < 0) return -1;
    // Cast once, because both defaults are made by calling this same type.
    PyObject* vector3 = reinterpret_cast<PyObject*>(Vector3_Type);
    if (!(default_pos = PyObject_CallNoArgs(vector3))) return -1;
    // This runs only if default_pos succeeded; a failure leaves default_vel null and fails the
    // import.
    return (default_vel = PyObject_CallNoArgs(vector3)) ? 0 : -1;
}

}  // namespace

VORN_MODULE(numeric_flight_data, exec)
