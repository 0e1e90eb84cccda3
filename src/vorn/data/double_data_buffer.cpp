// DoubleDataBuffer100 ... DoubleDataBuffer1000: zero-filled buffers of
// doubles for native calls, seen from Python through a typed view.
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

template <int N, const char* name> struct buffer_class {
    using Self = DoubleDataBuffer<N>;
    static inline PyTypeObject type;
    static double* data_ptr(Self* self) { return self->data; }
    static inline DoubleDataBuffer_table<N> table{data_ptr};
    static inline vorn::field fields[] = {
        {"data", &Self::data, "The buffer's doubles (a view of its own storage)."},
    };
    static inline vorn::record_spec spec{
        .name = name,
        .size = sizeof(Self),
        .doc = "A zero-filled buffer of doubles that native calls write or read.",
        .fields = fields,
        .construct = vorn::construction::ignoring_args,
        .table = &table};
};

#define BUFFER(N)                                                                 \
    constexpr char name##N[] = "vorn.data.double_data_buffer.DoubleDataBuffer" #N; \
    using buffer##N = buffer_class<N, name##N>;
BUFFER(100)
BUFFER(128)
BUFFER(200)
BUFFER(256)
BUFFER(512)
BUFFER(1000)

// Named outside the class template: GCC 12 mixes up the template parameters
// of a class template and of define_record called from inside it.
#define ADD(N) vorn::define_record<buffer##N::spec>(m, buffer##N::type)

int exec(PyObject* m) {
    if (ADD(100) < 0 || ADD(128) < 0 || ADD(200) < 0 || ADD(256) < 0 || ADD(512) < 0) return -1;
    return ADD(1000);
}

}  // namespace

VORN_MODULE(double_data_buffer, "vorn.data.double_data_buffer", exec)
