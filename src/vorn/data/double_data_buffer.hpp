// Fixed buffers of doubles that native calls write or read in place.
#pragma once
#include <Python.h>
#include <iterator>
#include "vorn/data/array_class.hpp"

template <int N> using DoubleDataBuffer = data::inline_array<double, N>;
template <int N> using DoubleDataBuffer_table = data::inline_array_table<double, N>;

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

#define VORN_DOUBLE_BUFFER_CLASS(N)                                                    \
    VORN_CLASS(DoubleDataBuffer##N, "vorn.data.double_data_buffer", "DoubleDataBuffer" #N, \
               DoubleDataBuffer_table<N>)
VORN_DOUBLE_BUFFER_CLASS(100)
VORN_DOUBLE_BUFFER_CLASS(128)
VORN_DOUBLE_BUFFER_CLASS(200)
VORN_DOUBLE_BUFFER_CLASS(256)
VORN_DOUBLE_BUFFER_CLASS(512)
VORN_DOUBLE_BUFFER_CLASS(1000)
#undef VORN_DOUBLE_BUFFER_CLASS

// The six classes in the package's fixed order.
#define VORN_DOUBLE_BUFFERS                                                                    \
    DoubleDataBuffer100, DoubleDataBuffer128, DoubleDataBuffer200, DoubleDataBuffer256,        \
        DoubleDataBuffer512, DoubleDataBuffer1000

// Modules that use the buffers import the six classes with their layouts
// checked, in the package's fixed order: `out` receives them in that order;
// false with the import's error set.
inline bool import_double_buffers(PyTypeObject* (&out)[6]) {
    return vorn::import_classes({{vorn::id_of<DoubleDataBuffer100>, true, &out[0]},
                                 {vorn::id_of<DoubleDataBuffer128>, true, &out[1]},
                                 {vorn::id_of<DoubleDataBuffer200>, true, &out[2]},
                                 {vorn::id_of<DoubleDataBuffer256>, true, &out[3]},
                                 {vorn::id_of<DoubleDataBuffer512>, true, &out[4]},
                                 {vorn::id_of<DoubleDataBuffer1000>, true, &out[5]}}) != nullptr;
}

// The same, keeping DoubleDataBuffer128 only (records holding one): returned,
// or null with the import's error set.
inline PyTypeObject* import_double_buffers() {
    PyTypeObject* all[6];
    return import_double_buffers(all) ? all[1] : nullptr;
}
