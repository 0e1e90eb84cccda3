// ObsKeyList: buffer of native observation keys that a native listing call fills,
// and the key objects built from it.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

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
VORN_TABLE_SLOTS(ObsKeyList_table, VORN_SLOT(ObsKeyList_table, to_ptr),
                 VORN_SLOT(ObsKeyList_table, _build_sighting_tags))
VORN_CLASS(ObsKeyList, "vorn.data.keys.sighting_tag_list", "ObsKeyList", ObsKeyList_table)
