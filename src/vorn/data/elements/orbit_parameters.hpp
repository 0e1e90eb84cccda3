// _AstroElements: the base of every element set, a time and six elements in
// one inline array that native calls read or fill through data_ptr.
#pragma once
#include <Python.h>
#include "vorn/runtime/slots.hpp"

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

namespace data {
// The description of the table every element set shares.
using astro_elements_data_ptr = vorn::native_slot<"data_ptr", double*(_AstroElements*)>;
}  // namespace data
