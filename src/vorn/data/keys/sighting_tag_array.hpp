// TwoObsKeyArray, ThreeObsKeyArray: raw observation keys held inline, read or
// filled in place by a native call through data_ptr.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct TwoObsKeyArray;
struct TwoObsKeyArray_table {
    // Returns the address of element 0; exactly two int64 values follow it.
    int64_t* (*data_ptr)(TwoObsKeyArray* self);
};
struct TwoObsKeyArray {
    PyObject_HEAD
    TwoObsKeyArray_table* __pyx_vtab;
    // Raw int64 keys held by value, not ObsKey objects, so they carry no flags and no error list.
    int64_t _sighting_tag_array[2];
};

struct ThreeObsKeyArray;
struct ThreeObsKeyArray_table {
    // Same as the two-element slot, but three int64 values follow the returned address.
    int64_t* (*data_ptr)(ThreeObsKeyArray* self);
};
struct ThreeObsKeyArray {
    PyObject_HEAD
    ThreeObsKeyArray_table* __pyx_vtab;
    // The third element is the one that observation3 reaches.
    int64_t _sighting_tag_array[3];
};
VORN_TABLE_SLOTS(TwoObsKeyArray_table, VORN_SLOT(TwoObsKeyArray_table, data_ptr))
VORN_TABLE_SLOTS(ThreeObsKeyArray_table, VORN_SLOT(ThreeObsKeyArray_table, data_ptr))
VORN_CLASS(TwoObsKeyArray, "vorn.data.keys.sighting_tag_array", "TwoObsKeyArray",
           TwoObsKeyArray_table)
VORN_CLASS(ThreeObsKeyArray, "vorn.data.keys.sighting_tag_array", "ThreeObsKeyArray",
           ThreeObsKeyArray_table)
