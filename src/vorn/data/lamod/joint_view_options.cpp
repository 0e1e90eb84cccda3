// ConcurrentViewOptions: settings for concurrent sensor viewing.
#include "vorn/data/lamod/joint_view_options.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = ConcurrentViewOptions;
PyTypeObject ConcurrentViewOptions_Type;
int32_t* data_ptr(Self* self) { return self->sensors; }
ConcurrentViewOptions_table table{data_ptr};

#define VIEW_OPTIONS                                                                       \
    "0 = normal looks (1 sensor & 1 sat)\n"                                                \
    "1 = 2 sites vs same sat (2nd MUST be a ground sensor; 1st may be orbiting\n"          \
    "2 = 1 orbiting sensor vs satellite, 2nd site (MUST be ground site) views the "        \
    "orbiting\n"                                                                           \
    "3 = 1 orbiting sensor vs satellite, 2nd & 3rd sites (MUST both be ground sites) "     \
    "view the orbiting\n"                                                                  \
    "4 = 1 orbiting sensor vs satellite, while 2nd & 3rd sites (MUST both be sites) view " \
    "the same"

PyGetSetDef getset[] = {
    vorn::rw<&Self::view_option>("view_option", "The view option 0-4\n" VIEW_OPTIONS),
    vorn::view<&Self::sensors>("sensors", "An array of 3 sensors used in the concurrent view options"),
    vorn::rw_at<&Self::sensors, 0>("sensor1", "The first sensor SenKey identifier as an int"),
    vorn::rw_at<&Self::sensors, 1>("sensor2", "The second sensor SenKey identifier as an int"),
    vorn::rw_at<&Self::sensors, 2>("sensor3", "The third sensor SenKey identifier as an int"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "Concurrent view options\n\n"
    "view_option:\n" VIEW_OPTIONS "\n\n"
    "sensors: up to 3 sensor SenKey identifiers\n\n"
    "Used in:\n"
    "    Lamod.LamodSet3pAll\n"
    "    Lamod.LamodGet3pAll";

int exec(PyObject* m) {
    return vorn::define_class(m, ConcurrentViewOptions_Type,
                              {.name = "vorn.data.lamod.joint_view_options.ConcurrentViewOptions",
                               .size = sizeof(Self),
                               .doc = doc,
                               .new_ = vorn::new_ignoring_args<&table>,
                               .getset = getset,
                               .table = &table,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(joint_view_options, "vorn.data.lamod.joint_view_options", exec)
