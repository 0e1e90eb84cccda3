// ObsKeyList: buffer of native observation keys that a native listing call fills,
// and the key objects built from it.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/list_buffer.hpp"

struct ObsKeyList;
struct ObsKeyList_table {
    int64_t* (*to_ptr)(ObsKeyList* self);
    PyObject* (*_build_sighting_tags)(ObsKeyList* self);
};
struct ObsKeyList {
    PyObject_HEAD
    ObsKeyList_table* __pyx_vtab;
    vorn::list_buffer<int64_t> buffer;
    PyObject* sighting_tags;
};
