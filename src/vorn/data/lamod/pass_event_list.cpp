// RiseCulmSetTime and RiseCulmSetList: pass times of a sensor/satellite pair.
#include "vorn/data/lamod/pass_event_list.hpp"
#include "vorn/data/row_list.hpp"

namespace {

PyTypeObject RiseCulmSetTime_Type;
vorn::signature time_sig{"__cinit__", 3, {"rise_tai", "culm_tai", "set_tai"}};

using List = data::row_list<RiseCulmSetList, RiseCulmSetList_table,
                            &RiseCulmSetList_table::_build_rise_culm_set_times,
                            &RiseCulmSetList::rise_culm_set_times, RiseCulmSetTime,
                            &RiseCulmSetTime::rise_tai, 3, 3>;

PyGetSetDef time_getset[] = {
    vorn::ro<&RiseCulmSetTime::rise_tai>("rise_tai", "Rise time in DS1950 TAI"),
    vorn::ro<&RiseCulmSetTime::culm_tai>("culm_tai", "Culmination time in DS1950 TAI"),
    vorn::ro<&RiseCulmSetTime::set_tai>("set_tai", "Set time in DS1950 TAI"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* time_doc =
    "Rise, culmination and set time of one pass\n\n"
    "    rise_tai: Rise time in DS1950 TAI\n"
    "    culm_tai: Culmination time in DS1950 TAI\n"
    "    set_tai: Set time in DS1950 TAI\n\n"
    "Used in:\n"
    "    RiseCulmSetList";

const char* list_doc =
    "List of rise, culmination and set times\n\n"
    "Parameters:\n"
    "    size: The number of passes the list holds\n\n"
    "Used in:\n"
    "    LamodService.LamodGetRiseCulmSetTimes";

int exec(PyObject* m) {
    if (vorn::define_class(
            m, RiseCulmSetTime_Type,
            {.name = "vorn.data.lamod.pass_event_list.RiseCulmSetTime",
             .size = sizeof(RiseCulmSetTime),
             .doc = time_doc,
             .new_ = data::element_new<&time_sig, &RiseCulmSetTime::rise_tai, 3>,
             .getset = time_getset,
             .refuse_pickling = vorn::nontrivial_cinit}) < 0)
        return -1;
    return List::ready(m, &RiseCulmSetTime_Type,
                       {.qualname = "vorn.data.lamod.pass_event_list.RiseCulmSetList",
                        .to_ptr_qualname = "vorn.data.lamod.pass_event_list.RiseCulmSetList.to_ptr",
                        .list_name = "rise_culm_set_times",
                        .list_doc = "List of RiseCulmSetTime Objects",
                        .doc = list_doc});
}

}  // namespace

VORN_MODULE(pass_event_list, "vorn.data.lamod.pass_event_list", exec)
