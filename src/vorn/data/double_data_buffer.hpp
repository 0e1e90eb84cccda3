// Fixed buffers of doubles that native calls write or read in place.
#pragma once
#include <Python.h>
#include <iterator>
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

// The six classes in the package's fixed order, as {module, class, instance size}.
#define VORN_DOUBLE_BUFFERS                                                                    \
    {"vorn.data.double_data_buffer", "DoubleDataBuffer100", sizeof(DoubleDataBuffer100)},      \
        {"vorn.data.double_data_buffer", "DoubleDataBuffer128", sizeof(DoubleDataBuffer128)},  \
        {"vorn.data.double_data_buffer", "DoubleDataBuffer200", sizeof(DoubleDataBuffer200)},  \
        {"vorn.data.double_data_buffer", "DoubleDataBuffer256", sizeof(DoubleDataBuffer256)},  \
        {"vorn.data.double_data_buffer", "DoubleDataBuffer512", sizeof(DoubleDataBuffer512)},  \
        {"vorn.data.double_data_buffer", "DoubleDataBuffer1000", sizeof(DoubleDataBuffer1000)}

// Modules that use the buffers import the six classes with their layouts
// checked, in the package's fixed order: `out` receives them in that order;
// false with the import's error set.
inline bool import_double_buffers(PyTypeObject* (&out)[6]) {
    vorn::class_import run[] = {VORN_DOUBLE_BUFFERS};
    for (size_t i = 0; i < std::size(run); ++i) run[i].keep = &out[i];
    return vorn::import_classes(run) != nullptr;
}

// The same, keeping DoubleDataBuffer128 only (records holding one): returned,
// or null with the import's error set.
inline PyTypeObject* import_double_buffers() {
    PyTypeObject* all[6];
    return import_double_buffers(all) ? all[1] : nullptr;
}
