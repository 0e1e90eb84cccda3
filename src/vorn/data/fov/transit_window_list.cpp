// FovEntryMinExitTime and FovEntryMinExitTimeList: field-of-view passes.
#include "vorn/data/fov/transit_window_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/row_list.hpp"

namespace {

using T = FovEntryMinExitTime;
PyTypeObject FovEntryMinExitTime_Type;

using Row = data::row_element<&FovEntryMinExitTime::entry_time, 3>;
using List = vorn::list_class<
    FovEntryMinExitTimeList, FovEntryMinExitTimeList_table, vorn::rows<3>,
    vorn::python_list<&FovEntryMinExitTimeList::fov_eme_dat,
                      &FovEntryMinExitTimeList_table::_build_fov_eme_dat, Row>>;

// The parameters are named apart from the properties they set.
const vorn::field time_fields[] = {
    vorn::field{"entry", &T::entry_time}.hidden(),
    vorn::field{"min", &T::minimum_time}.hidden(),
    vorn::field{"exit", &T::exit_time}.hidden(),
    vorn::field{"entry_time", &T::entry_time, "entry time (ds50UTC)"}.not_arg(),
    vorn::field{"minimum_time", &T::minimum_time, "minimum time (ds50UTC)"}.not_arg(),
    vorn::field{"exit_time", &T::exit_time, "exit time (ds50UTC)"}.not_arg(),
};

// The six fields cover only three members. entry, min and exit are hidden constructor names, and
// entry_time, minimum_time and exit_time are the documented properties over the same doubles, so
// both spellings read the same value.
const vorn::record_spec time_spec{
    .name = VORN_CLASS_NAME(FovEntryMinExitTime),
    .size = sizeof(T),
    .doc = " Fov Entry-Minimum-Exit Time Array\n\nUsed in:\n    FovEntryMinExitTimeList",
    .fields = time_fields,
    .read_only = true,
    .required = 3};

int exec(PyObject* m) {
    if (vorn::define_record<time_spec>(m, FovEntryMinExitTime_Type) < 0) return -1;
    // Row::type is set once the pass class exists, so that each row built into fov_eme_dat is a
    // FovEntryMinExitTime.
    Row::type = &FovEntryMinExitTime_Type;
    // rows<3> fixes only the row width; the size parameter sets the row count. For example, size
    // 10 gives 30 doubles, and size 0 gives no buffer at all, as the header notes.
    return List::define(m, {.name = VORN_CLASS_NAME(FovEntryMinExitTimeList),
                            .doc = "Array of Entry-Minimum-Exit Time records\n\nParameters:\n"
                                   "    size: The number of passes the list holds\n\nUsed in:\n"
                                   "    FovService.FovTargetElset\n    FovService.FovTargetVec",
                            .list_name = "fov_eme_dat",
                            .list_doc = "List of FovEntryMinExitTime"});
}

}  // namespace

VORN_MODULE(transit_window_list, exec)
