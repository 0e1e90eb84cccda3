// FovSource and FovSourceList: the sources of a field-of-view computation.
#include "vorn/data/fov/emitter_list.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/data/row_list.hpp"

namespace {

using T = FovSource;
PyTypeObject FovSource_Type;

// A row's columns 0-6 are the source's fields in order; column 7 feeds nothing.
using Row = data::row_element<&FovSource::id, 7>;
using List = vorn::list_class<
    FovSourceList, FovSourceList_table, vorn::rows<8, 128>,
    vorn::python_list<&FovSourceList::fov_source,
                      &FovSourceList_table::_build_fov_source, Row>>;

// Order matters: row columns 0 to 6 fill these members in sequence starting at id, so the struct's
// member order must follow the column order.
const vorn::field source_fields[] = {
    {"id", &T::id, "Sensor  # | Source ID"},
    {"type", &T::type, "1=SEN | 2=LLH | 3=EFG | 4=XYZ"},
    {"elem1", &T::elem1, "lat (deg) | EFG: E (m) | X (m)"},
    {"elem2", &T::elem2, "lon (deg) | EFG: F (m) | Y (m)"},
    {"elem3", &T::elem3, "height (m)| EFG: G (m) | Z (m)"},
    {"elem4", &T::elem4, "time of position in Ds50UTC"},
    {"size", &T::size, "size of array"},
};

// required is 7, the number of source_fields, one more than FovTarget's because of elem4.
const vorn::record_spec source_spec{.name = VORN_CLASS_NAME(FovSource),
                              .size = sizeof(T),
                              .doc = " Fov Source Array\n\nUsed in:\n    FovSourceList",
                              .fields = source_fields,
                              .read_only = true,
                              .required = 7};

int exec(PyObject* m) {
    if (vorn::define_record<source_spec>(m, FovSource_Type) < 0) return -1;
    // Row::type is set once FovSource_Type exists, so that the rows built into fov_source become
    // FovSource objects.
    Row::type = &FovSource_Type;
    // rows<8, 128> fixes the buffer at 128 rows of 8 doubles, 1024 in all, matching to_ptr's
    // layout. Only 7 of each row's 8 columns reach a FovSource.
    return List::define(m, {.name = VORN_CLASS_NAME(FovSourceList),
                            .doc = "Array of source records\n\nUsed in:\n"
                                   "    FovService.FovGetDataFrInputFiles",
                            .list_name = "fov_source",
                            .list_doc = "List of Fov Sources"});
}

}  // namespace

VORN_MODULE(emitter_list, exec)
