// FovTarget and FovTargetList: the targets of a field-of-view computation.
#include "vorn/data/fov/aimpoint_list.hpp"
#include "vorn/data/row_list.hpp"

namespace {

PyTypeObject FovTarget_Type;
vorn::signature target_sig{"__cinit__", 6, {"id", "type", "elem1", "elem2", "elem3", "size"}};

// A row's columns 0-5 are the target's fields in order; columns 6 and 7 feed nothing.
using List = data::row_list<FovTargetList, FovTargetList_table,
                            &FovTargetList_table::_build_fov_target, &FovTargetList::fov_target,
                            FovTarget, &FovTarget::id, 6, 8, 128>;

PyGetSetDef target_getset[] = {
    vorn::ro<&FovTarget::id>("id", "Elset# | Target ID"),
    vorn::ro<&FovTarget::type>("type", "1=ELSET | 2=AZEL | 3=RADEC"),
    vorn::ro<&FovTarget::elem1>("elem1", "az (deg) | RA (deg)"),
    vorn::ro<&FovTarget::elem2>("elem2", "el (deg) | Dec (deg)"),
    vorn::ro<&FovTarget::elem3>("elem3", "equinox indicator"),
    vorn::ro<&FovTarget::size>("size", "size of array"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    if (vorn::define_class(m, FovTarget_Type,
                           {.name = "vorn.data.fov.aimpoint_list.FovTarget",
                            .size = sizeof(FovTarget),
                            .doc = " Fov Target Array\n\nUsed in:\n    FovTargetList",
                            .new_ = data::element_new<&target_sig, &FovTarget::id, 6>,
                            .getset = target_getset,
                            .refuse_pickling = vorn::nontrivial_cinit}) < 0)
        return -1;
    return List::ready(m, &FovTarget_Type,
                       {.qualname = "vorn.data.fov.aimpoint_list.FovTargetList",
                        .to_ptr_qualname = "vorn.data.fov.aimpoint_list.FovTargetList.to_ptr",
                        .list_name = "fov_target",
                        .list_doc = "List of Fov Targets",
                        .doc = "Array of target records\n\nUsed in:\n"
                               "    FovService.FovGetDataFrInputFiles"});
}

}  // namespace

VORN_MODULE(aimpoint_list, "vorn.data.fov.aimpoint_list", exec)
