// SenKeyList: buffer of native sensor keys that a native listing call fills,
// and the key objects built from it.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct SenKeyList;
struct SenKeyList_table {
    int32_t* (*to_ptr)(SenKeyList* self);
    PyObject* (*_build_sen_keys)(SenKeyList* self);
};
struct SenKeyList {
    PyObject_HEAD
    SenKeyList_table* __pyx_vtab;
    vorn::list_buffer<int32_t> buffer;
    PyObject* sen_keys;
};
VORN_TABLE_SLOTS(SenKeyList_table, VORN_SLOT(SenKeyList_table, to_ptr),
                 VORN_SLOT(SenKeyList_table, _build_sen_keys))
VORN_CLASS(SenKeyList, "vorn.data.keys.station_tag_list", "SenKeyList", SenKeyList_table)
