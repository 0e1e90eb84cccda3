// Element sets that only name a class: their base's fields, construction and
// method table (data_ptr), under their own name. A module is one line:
//
//   VORN_ELEMENT_SET(keplarian_elements, KeplarianElements, "Keplerian orbital elements",
//                    orbit_parameters, _AstroElements)
#pragma once
#include <Python.h>
#include "vorn/data/elements/orbit_parameters.hpp"
#include "vorn/runtime/runtime.hpp"

namespace data {

template <vorn::record_spec& S, class Base>
int define_element_set(PyObject* m, PyTypeObject& type, _AstroElements_table& table,
                       const char* base_module, const char* base_name) {
    _AstroElements_table* base_table;
    S.base_type = vorn::import_class(base_module, base_name, sizeof(Base), base_table);
    if (!S.base_type) return -1;
    table = *base_table;
    return vorn::define_record<S>(m, type);
}

}  // namespace data

// The struct of an element set over `Base` (for its header).
#define VORN_ELEMENT_SET_STRUCT(Class, Base) \
    struct Class {                           \
        Base __pyx_base;                     \
    };                                       \
    using Class##_table = _AstroElements_table;

#define VORN_ELEMENT_SET(SHORT, Class, DOC, BASE_SHORT, Base)                                    \
    namespace {                                                                                  \
    PyTypeObject Class##_Type;                                                                   \
    Class##_table Class##_vtable;                                                                \
    vorn::record_spec Class##_spec{.name = "vorn.data.elements." #SHORT "." #Class,              \
                                   .size = sizeof(Class),                                        \
                                   .doc = DOC,                                                   \
                                   .fields = {},                                                 \
                                   .construct = vorn::construction::inherited,                   \
                                   .table = &Class##_vtable};                                    \
    int exec(PyObject* m) {                                                                      \
        return data::define_element_set<Class##_spec, Base>(                                     \
            m, Class##_Type, Class##_vtable, "vorn.data.elements." #BASE_SHORT, #Base);          \
    }                                                                                            \
    }                                                                                            \
    VORN_MODULE(SHORT, "vorn.data.elements." #SHORT, exec)
