// Fixed buffers of signed 32-bit integers that native calls read or fill in
// place: the integer counterparts of the double buffers.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/data/array_class.hpp"

template <int N> using IntDataBuffer = data::inline_array<int32_t, N>;
template <int N> using IntDataBuffer_table = data::inline_array_table<int32_t, N>;

using IntDataBuffer200 = IntDataBuffer<200>;
using IntDataBuffer256 = IntDataBuffer<256>;
using IntDataBuffer200_table = IntDataBuffer_table<200>;
using IntDataBuffer256_table = IntDataBuffer_table<256>;

VORN_CLASS(IntDataBuffer200, "vorn.data.integer_block", "IntDataBuffer200",
           IntDataBuffer_table<200>)
VORN_CLASS(IntDataBuffer256, "vorn.data.integer_block", "IntDataBuffer256",
           IntDataBuffer_table<256>)
