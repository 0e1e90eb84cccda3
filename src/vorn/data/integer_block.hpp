// Fixed buffers of signed 32-bit integers that native calls read or fill in
// place: the integer counterparts of the double buffers.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

template <int N> struct IntDataBuffer;
template <int N> struct IntDataBuffer_table {
    int32_t* (*data_ptr)(IntDataBuffer<N>* self);  // address of data[0]
};
template <int N> struct IntDataBuffer {
    PyObject_HEAD
    IntDataBuffer_table<N>* __pyx_vtab;
    int32_t data[N];
};

using IntDataBuffer200 = IntDataBuffer<200>;
using IntDataBuffer256 = IntDataBuffer<256>;
using IntDataBuffer200_table = IntDataBuffer_table<200>;
using IntDataBuffer256_table = IntDataBuffer_table<256>;

template <int N> struct vorn::table_slots<IntDataBuffer_table<N>>
    : vorn::slot_list<IntDataBuffer_table<N>,
                      vorn::table_entry<"data_ptr", &IntDataBuffer_table<N>::data_ptr>> {};
VORN_CLASS(IntDataBuffer200, "vorn.data.integer_block", "IntDataBuffer200",
           IntDataBuffer_table<200>)
VORN_CLASS(IntDataBuffer256, "vorn.data.integer_block", "IntDataBuffer256",
           IntDataBuffer_table<256>)
