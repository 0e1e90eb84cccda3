// PosVelLLH: position, velocity and geodetic position that a native call fills.
#include "vorn/data/pos_vel_llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject PosVelLLH_Type;
// Points at data[0], so a native call writes all nine doubles into the record itself and Python
// sees them through the data view.
double* data_ptr(PosVelLLH* self) { return self->data; }
// The one slot table, given to spec.table and described to importers by
// table_slots<PosVelLLH_table>.
PosVelLLH_table table{data_ptr};

const vorn::field fields[] = {
    {"data", &PosVelLLH::data,
     "Position x, y, z (km), velocity x, y, z (km/s), latitude (deg), longitude (deg), height "
     "(km): a view of the record's own storage."},
};

// ignoring_args means constructor arguments are not stored; a new record's nine doubles are filled
// later through data_ptr.
const vorn::record_spec spec{.name = VORN_CLASS_NAME(PosVelLLH),
                       .size = sizeof(PosVelLLH),
                       .doc = "Position, velocity, latitude, longitude and height: nine doubles.",
                       .fields = fields,
                       .construct = vorn::construction::ignoring_args,
                       .table = &table,
                       .describe =
                           vorn::table_slots<PosVelLLH_table>::describe};

int exec(PyObject* m) { return vorn::define_record<spec>(m, PosVelLLH_Type); }

}  // namespace

VORN_MODULE(pos_vel_llh, exec)
