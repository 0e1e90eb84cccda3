// DoubleDataBuffer100 ... DoubleDataBuffer1000: zero-filled buffers of
// doubles for native calls, seen from Python through a typed view.
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

// One template defines every size: the table type and the view over B::data both follow N, so all
// six classes share their doc strings and differ only in element count, from 100 up to 1000.
template <int N>
int define(PyObject* m, const char* name) {
    using B = DoubleDataBuffer<N>;
    using array = vorn::list_class<B, DoubleDataBuffer_table<N>, vorn::fixed_array<&B::data>>;
    return array::define(
        m, {.name = name,
            .doc = "A zero-filled buffer of doubles that native calls write or read.",
            .data_doc = "The buffer's doubles (a view of its own storage)."});
}

int exec(PyObject* m) {
    // The sizes are defined in the same order as VORN_DOUBLE_BUFFERS lists them; the chain stops
    // at the first negative result and returns -1.
    if (define<100>(m, VORN_CLASS_NAME(DoubleDataBuffer100)) < 0 ||
        define<128>(m, VORN_CLASS_NAME(DoubleDataBuffer128)) < 0 ||
        define<200>(m, VORN_CLASS_NAME(DoubleDataBuffer200)) < 0 ||
        define<256>(m, VORN_CLASS_NAME(DoubleDataBuffer256)) < 0 ||
        define<512>(m, VORN_CLASS_NAME(DoubleDataBuffer512)) < 0)
        return -1;
    // The 1000-element class is defined last, and its result is exec's.
    return define<1000>(m, VORN_CLASS_NAME(DoubleDataBuffer1000));
}

}  // namespace

VORN_MODULE(double_data_buffer, exec)
