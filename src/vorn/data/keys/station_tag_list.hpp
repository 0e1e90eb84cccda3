// SenKeyList: buffer of native sensor keys that a native listing call fills,
// and the key objects built from it.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/list_buffer.hpp"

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
