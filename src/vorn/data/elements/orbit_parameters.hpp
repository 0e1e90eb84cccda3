// _AstroElements: the base of every element set, a time and six elements in
// one inline array that native calls read or fill through data_ptr.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct _AstroElements;
struct _AstroElements_table {
    double* (*data_ptr)(_AstroElements* self);  // address of _elements[0]
};
struct _AstroElements {
    PyObject_HEAD
    _AstroElements_table* __pyx_vtab;
    double _time;         // days since 1950 UTC
    double _elements[6];  // meaning given by the subclass
};
// Every element set shares this table.
VORN_TABLE_SLOTS(_AstroElements_table, VORN_SLOT(_AstroElements_table, data_ptr))
VORN_CLASS(_AstroElements, "vorn.data.elements.orbit_parameters", "_AstroElements",
           _AstroElements_table)
