// _AstroKey: base of every key class - the flags and the error list; each
// subclass appends its own key field and slots.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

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
VORN_TABLE_SLOTS(_AstroKey_table, VORN_FLAGGED_SLOT(_AstroKey_table, add_error))
VORN_CLASS(_AstroKey, "vorn.data.keys.root_tag", "_AstroKey", _AstroKey_table)

// Construction of a freshly allocated key (tp_alloc has zeroed the flags):
// its class's table and a new error list, then -1 in the key of a subclass.
// The key classes construct with these, and so do the lists that build keys
// in bulk without a class call.
inline bool construct_key(_AstroKey* k, void* table) {
    k->__pyx_vtab = static_cast<_AstroKey_table*>(table);
    k->errors = PyList_New(0);
    return k->errors != nullptr;
}
template <class Key>
bool construct_key(Key* k, void* table) {
    if (!construct_key(&k->__pyx_base, table)) return false;
    k->key = -1;
    return true;
}
