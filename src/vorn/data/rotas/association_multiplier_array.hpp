// AssociationMultiplierArray: the twelve association multipliers, signed
// 32-bit integers that a native call writes or reads in place.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct AssociationMultiplierArray_table;
struct AssociationMultiplierArray {
    PyObject_HEAD
    AssociationMultiplierArray_table* __pyx_vtab;
    int32_t data[12];
};
struct AssociationMultiplierArray_table {
    int32_t* (*data_ptr)(AssociationMultiplierArray* self);  // address of data[0]
};
VORN_TABLE_SLOTS(AssociationMultiplierArray_table, VORN_SLOT(AssociationMultiplierArray_table, data_ptr))
VORN_CLASS(AssociationMultiplierArray, "vorn.data.rotas.association_multiplier_array",
           "AssociationMultiplierArray", AssociationMultiplierArray_table)
