// OrbSenViewData: the view data of a sensor/satellite pair.
#include "vorn/data/lamod/orb_sen_view_data.hpp"

namespace {

constexpr char name[] = "vorn.data.lamod.orb_sen_view_data.OrbSenViewData";
constexpr char doc[] =
    "OrbSenViewData(size): view times, azimuths, elevations, ranges and range rates of size views";
constexpr char to_ptr_name[] = "vorn.data.lamod.orb_sen_view_data.OrbSenViewData.to_ptr";
using array = data::sized_buffer_class<OrbSenViewData, OrbSenViewData_table, name, doc, to_ptr_name, 5>;

int exec(PyObject* m) { return array::add(m); }

}  // namespace

VORN_MODULE(orb_sen_view_data, "vorn.data.lamod.orb_sen_view_data", exec)
