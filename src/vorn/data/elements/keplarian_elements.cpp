// KeplarianElements: an _AstroElements without fields or operations of its own.
#include "vorn/data/elements/keplarian_elements.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject KeplarianElements_Type;
KeplarianElements_table table;

int exec(PyObject* m) {
    _AstroElements_table* base_table;
    PyTypeObject* base = vorn::import_class("vorn.data.elements.orbit_parameters",
                                            "_AstroElements", sizeof(_AstroElements), base_table);
    if (!base) return -1;
    table = *base_table;
    // The base's construction sets the base's table, which is the same.
    return vorn::define_class(m, KeplarianElements_Type,
                              {.name = "vorn.data.elements.keplarian_elements.KeplarianElements",
                               .size = sizeof(KeplarianElements),
                               .doc = "Keplerian orbital elements",
                               .base = base,
                               .new_ = base->tp_new,
                               .table = &table,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(keplarian_elements, "vorn.data.elements.keplarian_elements", exec)
