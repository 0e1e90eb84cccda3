// DoubleDataBuffer100 ... DoubleDataBuffer1000: zero-filled buffers of
// doubles for native calls, seen from Python through a typed view.
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/array_class.hpp"

namespace {

constexpr char doc[] = "A zero-filled buffer of doubles that native calls write or read.";
constexpr char data_doc[] = "The buffer's doubles (a view of its own storage).";

#define BUFFER(N)                                                                 \
    constexpr char name##N[] = "vorn.data.double_data_buffer.DoubleDataBuffer" #N; \
    using buffer##N =                                                             \
        data::array_class<DoubleDataBuffer<N>, DoubleDataBuffer_table<N>, name##N, doc, data_doc>;
BUFFER(100)
BUFFER(128)
BUFFER(200)
BUFFER(256)
BUFFER(512)
BUFFER(1000)

#define ADD(N) VORN_ADD_ARRAY_CLASS(m, buffer##N)

int exec(PyObject* m) {
    if (ADD(100) < 0 || ADD(128) < 0 || ADD(200) < 0 || ADD(256) < 0 || ADD(512) < 0) return -1;
    return ADD(1000);
}

}  // namespace

VORN_MODULE(double_data_buffer, "vorn.data.double_data_buffer", exec)
