// RiseCulmSetTime and RiseCulmSetList: pass times of a sensor/satellite pair.
#include "vorn/data/lamod/pass_event_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/row_list.hpp"

namespace {

using T = RiseCulmSetTime;
// Filled in by define_record in exec; Row::type points here so that the list can build
// RiseCulmSetTime objects.
PyTypeObject RiseCulmSetTime_Type;

using Row = data::row_element<&RiseCulmSetTime::rise_tai, 3>;
using List = vorn::list_class<
    RiseCulmSetList, RiseCulmSetList_table, vorn::rows<3>,
    vorn::python_list<&RiseCulmSetList::rise_culm_set_times,
                      &RiseCulmSetList_table::_build_rise_culm_set_times, Row>>;

const vorn::field time_fields[] = {
    {"rise_tai", &T::rise_tai, "Rise time in DS1950 TAI"},
    {"culm_tai", &T::culm_tai, "Culmination time in DS1950 TAI"},
    {"set_tai", &T::set_tai, "Set time in DS1950 TAI"},
};

// read_only keeps the three times from being set from Python. required = 3 asks the constructor
// for all three times.
const vorn::record_spec time_spec{.name = VORN_CLASS_NAME(RiseCulmSetTime),
                            .size = sizeof(T),
                            .doc = "Rise, culmination and set time of one pass\n\n"
                                   "    rise_tai: Rise time in DS1950 TAI\n"
                                   "    culm_tai: Culmination time in DS1950 TAI\n"
                                   "    set_tai: Set time in DS1950 TAI\n\n"
                                   "Used in:\n"
                                   "    RiseCulmSetList",
                            .fields = time_fields,
                            .read_only = true,
                            .required = 3};

const char* list_doc =
    "List of rise, culmination and set times\n\n"
    "Parameters:\n"
    "    size: The number of passes the list holds\n\n"
    "Used in:\n"
    "    LamodService.LamodGetRiseCulmSetTimes";

// Order matters. The record type must be defined before Row::type takes its address, and both must
// happen before List::define. The list builds its rise_culm_set_times from buffer rows through
// Row, reading three doubles per pass starting at rise_tai. A failed record definition returns -1
// before the list is defined.
int exec(PyObject* m) {
    if (vorn::define_record<time_spec>(m, RiseCulmSetTime_Type) < 0) return -1;
    Row::type = &RiseCulmSetTime_Type;
    return List::define(m, {.name = VORN_CLASS_NAME(RiseCulmSetList),
                            .doc = list_doc,
                            .list_name = "rise_culm_set_times",
                            .list_doc = "List of RiseCulmSetTime Objects"});
}

}  // namespace

VORN_MODULE(pass_event_list, exec)
