// FovTarget and FovTargetList: the targets of a field-of-view computation.
#include "vorn/data/fov/aimpoint_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/row_list.hpp"

namespace {

using T = FovTarget;
PyTypeObject FovTarget_Type;

// A row's columns 0-5 are the target's fields in order; columns 6 and 7 feed nothing.
using Row = data::row_element<&FovTarget::id, 6>;
using List = vorn::list_class<
    FovTargetList, FovTargetList_table, vorn::rows<8, 128>,
    vorn::python_list<&FovTargetList::fov_target,
                      &FovTargetList_table::_build_fov_target, Row>>;

// Order matters: row columns 0 to 5 fill these members in sequence starting at id, so reordering
// the struct's members changes which column lands where.
const vorn::field target_fields[] = {
    {"id", &T::id, "Elset# | Target ID"},
    {"type", &T::type, "1=ELSET | 2=AZEL | 3=RADEC"},
    {"elem1", &T::elem1, "az (deg) | RA (deg)"},
    {"elem2", &T::elem2, "el (deg) | Dec (deg)"},
    {"elem3", &T::elem3, "equinox indicator"},
    {"size", &T::size, "size of array"},
};

// required is 6, the number of target_fields.
const vorn::record_spec target_spec{.name = VORN_CLASS_NAME(FovTarget),
                              .size = sizeof(T),
                              .doc = " Fov Target Array\n\nUsed in:\n    FovTargetList",
                              .fields = target_fields,
                              .read_only = true,
                              .required = 6};

int exec(PyObject* m) {
    if (vorn::define_record<target_spec>(m, FovTarget_Type) < 0) return -1;
    // Row::type is set once FovTarget_Type exists, so that the rows built into fov_target become
    // FovTarget objects.
    Row::type = &FovTarget_Type;
    // rows<8, 128> fixes the buffer at 128 rows of 8 doubles, 1024 in all, matching to_ptr's
    // layout. Each row yields one FovTarget through _build_fov_target into the fov_target list.
    return List::define(m, {.name = VORN_CLASS_NAME(FovTargetList),
                            .doc = "Array of target records\n\nUsed in:\n"
                                   "    FovService.FovGetDataFrInputFiles",
                            .list_name = "fov_target",
                            .list_doc = "List of Fov Targets"});
}

}  // namespace

VORN_MODULE(aimpoint_list, exec)
