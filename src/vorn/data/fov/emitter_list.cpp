// FovSource and FovSourceList: the sources of a field-of-view computation.
#include "vorn/data/fov/emitter_list.hpp"
#include "vorn/data/row_list.hpp"

namespace {

PyTypeObject FovSource_Type;
vorn::signature source_sig{"__cinit__", 7,
                           {"id", "type", "elem1", "elem2", "elem3", "elem4", "size"}};

// A row's columns 0-6 are the source's fields in order; column 7 feeds nothing.
using List = data::row_list<FovSourceList, FovSourceList_table,
                            &FovSourceList_table::_build_fov_source, &FovSourceList::fov_source,
                            FovSource, &FovSource::id, 7, 8, 128>;

PyGetSetDef source_getset[] = {
    vorn::ro<&FovSource::id>("id", "Sensor  # | Source ID"),
    vorn::ro<&FovSource::type>("type", "1=SEN | 2=LLH | 3=EFG | 4=XYZ"),
    vorn::ro<&FovSource::elem1>("elem1", "lat (deg) | EFG: E (m) | X (m)"),
    vorn::ro<&FovSource::elem2>("elem2", "lon (deg) | EFG: F (m) | Y (m)"),
    vorn::ro<&FovSource::elem3>("elem3", "height (m)| EFG: G (m) | Z (m)"),
    vorn::ro<&FovSource::elem4>("elem4", "time of position in Ds50UTC"),
    vorn::ro<&FovSource::size>("size", "size of array"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    if (vorn::define_class(m, FovSource_Type,
                           {.name = "vorn.data.fov.emitter_list.FovSource",
                            .size = sizeof(FovSource),
                            .doc = " Fov Source Array\n\nUsed in:\n    FovSourceList",
                            .new_ = data::element_new<&source_sig, &FovSource::id, 7>,
                            .getset = source_getset,
                            .refuse_pickling = vorn::nontrivial_cinit}) < 0)
        return -1;
    return List::ready(m, &FovSource_Type,
                       {.qualname = "vorn.data.fov.emitter_list.FovSourceList",
                        .to_ptr_qualname = "vorn.data.fov.emitter_list.FovSourceList.to_ptr",
                        .list_name = "fov_source",
                        .list_doc = "List of Fov Sources",
                        .doc = "Array of source records\n\nUsed in:\n"
                               "    FovService.FovGetDataFrInputFiles"});
}

}  // namespace

VORN_MODULE(emitter_list, "vorn.data.fov.emitter_list", exec)
