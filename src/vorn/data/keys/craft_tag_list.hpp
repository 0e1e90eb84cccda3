// SatKeyList: buffer of native satellite keys that a native listing call fills,
// and the key objects built from it.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct SatKeyList;
struct SatKeyList_table {
    int64_t* (*to_ptr)(SatKeyList* self);
    PyObject* (*_build_craft_tags)(SatKeyList* self);
};
struct SatKeyList {
    PyObject_HEAD
    SatKeyList_table* __pyx_vtab;
    vorn::list_buffer<int64_t> buffer;
    PyObject* craft_tags;
};
VORN_TABLE_SLOTS(SatKeyList_table, VORN_SLOT(SatKeyList_table, to_ptr),
                 VORN_SLOT(SatKeyList_table, _build_craft_tags))
VORN_CLASS(SatKeyList, "vorn.data.keys.craft_tag_list", "SatKeyList", SatKeyList_table)
