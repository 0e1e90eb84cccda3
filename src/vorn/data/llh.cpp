// LLH: a geodetic position.
#include "vorn/data/llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject LLH_Type;
// Gives native callers the record's own three doubles, so what they write at index 0, 1, 2 is what
// latitude, longitude and height read.
double* data_ptr(LLH* self) { return self->data; }
LLH_table table{data_ptr};

// latitude, longitude and height are single elements 0, 1 and 2 of data; "data" exposes the whole
// array.
const vorn::field fields[] = {
    {"latitude", &LLH::data, 0, "Geodetic latitude (deg)."},
    {"longitude", &LLH::data, 1, "Longitude (deg)."},
    {"height", &LLH::data, 2, "Height above the ellipsoid (km)."},
    {"data", &LLH::data, "Latitude, longitude, height (a view of its storage)."},
};

const vorn::record_spec spec{.name = VORN_CLASS_NAME(LLH),
                       .size = sizeof(LLH),
                       .doc = "Geodetic latitude and "
                              "longitude (deg), height (km).",
                       .fields = fields,
                       .table = &table,
                       .describe = vorn::table_slots<LLH_table>::describe};

int exec(PyObject* m) { return vorn::define_record<spec>(m, LLH_Type); }

}  // namespace

VORN_MODULE(llh, exec)
