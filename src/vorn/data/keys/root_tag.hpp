// _AstroKey: base of every key class - the flags and the error list; each
// subclass appends its own key field and slots.
#pragma once
#include <Python.h>
#include <cstdint>

struct _AstroKey;
struct _AstroKey_table {
    PyObject* (*add_error)(_AstroKey* self, PyObject* error_value, int skip_dispatch);
};
struct _AstroKey {
    PyObject_HEAD
    _AstroKey_table* __pyx_vtab;
    int32_t has_errors;
    int32_t is_loaded;
    PyObject* errors;
};
