// Fixed buffers of doubles that native calls write or read in place.
#pragma once
#include <Python.h>
#include "vorn/runtime/table.hpp"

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

// Modules that take records holding buffers import the six classes with their
// layouts checked, in the package's fixed order, and keep DoubleDataBuffer128:
// returned, or null with the import's error set.
inline PyTypeObject* import_double_buffers() {
    struct cls {
        const char* name;
        size_t size;
        bool keep = false;
    };
    const cls run[] = {
        {"DoubleDataBuffer100", sizeof(DoubleDataBuffer100)},
        {"DoubleDataBuffer128", sizeof(DoubleDataBuffer128), true},
        {"DoubleDataBuffer200", sizeof(DoubleDataBuffer200)},
        {"DoubleDataBuffer256", sizeof(DoubleDataBuffer256)},
        {"DoubleDataBuffer512", sizeof(DoubleDataBuffer512)},
        {"DoubleDataBuffer1000", sizeof(DoubleDataBuffer1000)},
    };
    PyTypeObject* kept = nullptr;
    for (const cls& c : run) {
        void* table;
        PyTypeObject* t = vorn::import_class("vorn.data.double_data_buffer", c.name, c.size, &table);
        if (!t) return nullptr;
        if (c.keep) kept = t;
    }
    return kept;
}
