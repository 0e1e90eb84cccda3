// OrbSenViewData: the view data of a sensor/satellite pair.
#include "vorn/data/lamod/orb_sen_view_data.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

using Array = vorn::list_class<OrbSenViewData, OrbSenViewData_table, vorn::rows<5>>;

// Registers OrbSenViewData on module m; rows<5> pairs with the header's five quantities per view,
// each a run of `size` doubles. A negative return means registration failed.
int exec(PyObject* m) {
    return Array::define(m, {.name = VORN_CLASS_NAME(OrbSenViewData),
                             .doc = "View times, azimuths, elevations, "
                                    "ranges and range rates of size views"});
}

}  // namespace

VORN_MODULE(orb_sen_view_data, exec)
