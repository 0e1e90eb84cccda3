// KeplarianElements: an _AstroElements without fields or operations of its own.
#include "vorn/data/elements/keplarian_elements.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject KeplarianElements_Type;
KeplarianElements_table table;

vorn::record_spec spec{.name = "vorn.data.elements.keplarian_elements.KeplarianElements",
                       .size = sizeof(KeplarianElements),
                       .doc = "Keplerian orbital elements",
                       .construct = vorn::construction::inherited,
                       .table = &table};

int exec(PyObject* m) {
    _AstroElements_table* base_table;
    spec.base_type = vorn::import_class("vorn.data.elements.orbit_parameters", "_AstroElements",
                                        sizeof(_AstroElements), base_table);
    if (!spec.base_type) return -1;
    table = *base_table;
    return vorn::define_record<spec>(m, KeplarianElements_Type);
}

}  // namespace

VORN_MODULE(keplarian_elements, "vorn.data.elements.keplarian_elements", exec)
