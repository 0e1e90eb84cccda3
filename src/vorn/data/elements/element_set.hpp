// Element sets that only name a class: their base's fields, construction and
// method table (data_ptr), under their own name. A module is one line:
//
//   VORN_ELEMENT_SET(keplarian_elements, KeplarianElements, "Keplerian orbital elements",
//                    _AstroElements)
#pragma once
#include <Python.h>
#include "vorn/data/elements/orbit_parameters.hpp"
#include "vorn/runtime/runtime.hpp"

namespace data {

// Import the base class and share its table.
template <class Base> int import_element_base(PyTypeObject*& base, _AstroElements_table& table) {
    // Receives the base's table from import_class alongside the returned type.
    _AstroElements_table* base_table;
    // A null type from import_class leaves table untouched and returns -1, so callers must not
    // define their class after a failure.
    if (!(base = vorn::import_class<Base>(base_table))) return -1;
    // The table is copied by value, so the derived class holds the base's function pointers, such
    // as data_ptr. Changes made to the base's table after this copy are not seen.
    table = *base_table;
    return 0;
}

}  // namespace data

// The struct of an element set over `Base`, defined by the module SHORT
// (for its header).
#define VORN_ELEMENT_SET_STRUCT(Class, Base, SHORT)                                 \
    struct Class {                                                                  \
        Base __pyx_base;                                                            \
    };                                                                              \
    using Class##_table = _AstroElements_table;                                     \
    VORN_CLASS(Class, "vorn.data.elements." #SHORT, #Class, _AstroElements_table)

// Expands to a whole module: an anonymous namespace holding the type object, the base type
// pointer, a table that receives the base's slots, and a spec with no fields of its own and
// inherited construction. exec imports the base before define_record, because the spec reaches
// Class##_base and Class##_vtable through their addresses. The header's VORN_ELEMENT_SET_STRUCT
// takes the same SHORT for the class's module path. Since the macro defines exec, one expansion
// fits in each translation unit.
#define VORN_ELEMENT_SET(SHORT, Class, DOC, Base)                                                \
    namespace {                                                                                  \
    PyTypeObject Class##_Type;                                                                   \
    PyTypeObject* Class##_base = nullptr;                                                        \
    Class##_table Class##_vtable;                                                                \
    const vorn::record_spec Class##_spec{                                                        \
        .name = VORN_CLASS_NAME(Class),                                                          \
        .size = sizeof(Class),                                                                   \
        .doc = DOC,                                                                              \
        .fields = {},                                                                            \
        .construct = vorn::construction::inherited,                                              \
        .base_type = &Class##_base,                                                              \
        .table = &Class##_vtable,                                                                \
        .describe = vorn::table_slots<_AstroElements_table>::describe};                          \
    int exec(PyObject* m) {                                                                      \
        if (data::import_element_base<Base>(Class##_base, Class##_vtable) < 0) return -1;        \
        return vorn::define_record<Class##_spec>(m, Class##_Type);                               \
    }                                                                                            \
    }                                                                                            \
    VORN_MODULE(SHORT, exec)
