// FovEntryMinExitTime and FovEntryMinExitTimeList: field-of-view passes.
#include "vorn/data/fov/transit_window_list.hpp"
#include "vorn/data/row_list.hpp"

namespace {

PyTypeObject FovEntryMinExitTime_Type;
vorn::signature time_sig{"__cinit__", 3, {"entry", "min", "exit"}};

using List = data::row_list<FovEntryMinExitTimeList, FovEntryMinExitTimeList_table,
                            &FovEntryMinExitTimeList_table::_build_fov_eme_dat,
                            &FovEntryMinExitTimeList::fov_eme_dat, FovEntryMinExitTime,
                            &FovEntryMinExitTime::entry_time, 3, 3>;

PyGetSetDef time_getset[] = {
    vorn::ro<&FovEntryMinExitTime::entry_time>("entry_time", "entry time (ds50UTC)"),
    vorn::ro<&FovEntryMinExitTime::minimum_time>("minimum_time", "minimum time (ds50UTC)"),
    vorn::ro<&FovEntryMinExitTime::exit_time>("exit_time", "exit time (ds50UTC)"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    if (vorn::define_class(
            m, FovEntryMinExitTime_Type,
            {.name = "vorn.data.fov.transit_window_list.FovEntryMinExitTime",
             .size = sizeof(FovEntryMinExitTime),
             .doc = " Fov Entry-Minimum-Exit Time Array\n\nUsed in:\n    FovEntryMinExitTimeList",
             .new_ = data::element_new<&time_sig, &FovEntryMinExitTime::entry_time, 3>,
             .getset = time_getset,
             .refuse_pickling = vorn::nontrivial_cinit}) < 0)
        return -1;
    return List::ready(
        m, &FovEntryMinExitTime_Type,
        {.qualname = "vorn.data.fov.transit_window_list.FovEntryMinExitTimeList",
         .to_ptr_qualname = "vorn.data.fov.transit_window_list.FovEntryMinExitTimeList.to_ptr",
         .list_name = "fov_eme_dat",
         .list_doc = "List of FovEntryMinExitTime",
         .doc = "Array of Entry-Minimum-Exit Time records\n\nParameters:\n"
                "    size: The number of passes the list holds\n\nUsed in:\n"
                "    FovService.FovTargetElset\n    FovService.FovTargetVec"});
}

}  // namespace

VORN_MODULE(transit_window_list, "vorn.data.fov.transit_window_list", exec)
