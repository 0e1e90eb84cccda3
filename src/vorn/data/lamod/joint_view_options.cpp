// ConcurrentViewOptions: settings for concurrent sensor viewing.
#include "vorn/data/lamod/joint_view_options.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = ConcurrentViewOptions;
// Type object that define_record fills in exec.
PyTypeObject ConcurrentViewOptions_Type;
// Returns the address of sensors[0], so a native call reads or writes all three sensor keys
// together.
int32_t* data_ptr(S* self) { return self->sensors; }
// Table whose only slot is data_ptr.
ConcurrentViewOptions_table table{data_ptr};

// Text shared by the view_option field doc and the class doc; it is joined in by string-literal
// concatenation, which is why it is a macro.
#define VIEW_OPTIONS                                                                       \
    "0 = normal looks (1 sensor & 1 sat)\n"                                                \
    "1 = 2 sites vs same sat (2nd MUST be a ground sensor; 1st may be orbiting\n"          \
    "2 = 1 orbiting sensor vs satellite, 2nd site (MUST be ground site) views the "        \
    "orbiting\n"                                                                           \
    "3 = 1 orbiting sensor vs satellite, 2nd & 3rd sites (MUST both be ground sites) "     \
    "view the orbiting\n"                                                                  \
    "4 = 1 orbiting sensor vs satellite, while 2nd & 3rd sites (MUST both be sites) view " \
    "the same"

// sensor1 to sensor3 are views of sensors[0] to sensors[2]; for example, setting sensor2 writes
// sensors[1]. view_option is a plain int field, and the 0 to 4 range in its doc is not checked
// here.
const vorn::field fields[] = {
    {"view_option", &S::view_option, "The view option 0-4\n" VIEW_OPTIONS},
    {"sensors", &S::sensors, "An array of 3 sensors used in the concurrent view options"},
    {"sensor1", &S::sensors, 0, "The first sensor SenKey identifier as an int"},
    {"sensor2", &S::sensors, 1, "The second sensor SenKey identifier as an int"},
    {"sensor3", &S::sensors, 2, "The third sensor SenKey identifier as an int"},
};

// With ignoring_args, arguments passed to the class set no field.
const vorn::record_spec spec{.name = VORN_CLASS_NAME(ConcurrentViewOptions),
                       .size = sizeof(S),
                       .doc = "Concurrent view options\n\n"
                              "view_option:\n" VIEW_OPTIONS "\n\n"
                              "sensors: up to 3 sensor SenKey identifiers\n\n"
                              "Used in:\n"
                              "    Lamod.LamodSet3pAll\n"
                              "    Lamod.LamodGet3pAll",
                       .fields = fields,
                       .construct = vorn::construction::ignoring_args,
                       .table = &table,
                       .describe = vorn::table_slots<ConcurrentViewOptions_table>::describe};

// Returns 0, or -1 from define_record with the error set.
int exec(PyObject* m) { return vorn::define_record<spec>(m, ConcurrentViewOptions_Type); }

}  // namespace

// Registers exec as this module's initialization step.
VORN_MODULE(joint_view_options, exec)
