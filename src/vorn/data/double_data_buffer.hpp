// Fixed buffers of doubles that native calls write or read in place.
#pragma once
#include <Python.h>

template <int N> struct DoubleDataBuffer;
template <int N> struct DoubleDataBuffer_table {
    double* (*data_ptr)(DoubleDataBuffer<N>* self);  // address of data[0]
};
template <int N> struct DoubleDataBuffer {
    PyObject_HEAD
    DoubleDataBuffer_table<N>* __pyx_vtab;
    double data[N];
};

using DoubleDataBuffer100 = DoubleDataBuffer<100>;
using DoubleDataBuffer128 = DoubleDataBuffer<128>;
using DoubleDataBuffer200 = DoubleDataBuffer<200>;
using DoubleDataBuffer256 = DoubleDataBuffer<256>;
using DoubleDataBuffer512 = DoubleDataBuffer<512>;
using DoubleDataBuffer1000 = DoubleDataBuffer<1000>;
using DoubleDataBuffer100_table = DoubleDataBuffer_table<100>;
using DoubleDataBuffer128_table = DoubleDataBuffer_table<128>;
using DoubleDataBuffer200_table = DoubleDataBuffer_table<200>;
using DoubleDataBuffer256_table = DoubleDataBuffer_table<256>;
using DoubleDataBuffer512_table = DoubleDataBuffer_table<512>;
using DoubleDataBuffer1000_table = DoubleDataBuffer_table<1000>;
