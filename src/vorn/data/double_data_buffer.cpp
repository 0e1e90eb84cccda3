// DoubleDataBuffer100 ... DoubleDataBuffer1000: zero-filled buffers of
// doubles for native calls, seen from Python through a typed view.
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

template <int N> struct buffer_class {
    using Self = DoubleDataBuffer<N>;
    static inline PyTypeObject type;
    static double* data_ptr(Self* self) { return self->data; }
    static inline DoubleDataBuffer_table<N> table{data_ptr};
    static inline PyGetSetDef getset[] = {
        vorn::view<&Self::data>("data", "The buffer's doubles (a view of its own storage)."),
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };

    static int add(PyObject* m, const char* qualname) {
        return vorn::define_class(
            m, type,
            {.name = qualname,
             .size = sizeof(Self),
             .doc = "A zero-filled buffer of doubles that native calls write or read.",
             .new_ = vorn::new_ignoring_args<&table>,
             .getset = getset,
             .table = &table,
             .refuse_pickling = vorn::nontrivial_cinit});
    }
};

#define ADD(N) buffer_class<N>::add(m, "vorn.data.double_data_buffer.DoubleDataBuffer" #N)

int exec(PyObject* m) {
    if (ADD(100) < 0 || ADD(128) < 0 || ADD(200) < 0 || ADD(256) < 0 || ADD(512) < 0) return -1;
    return ADD(1000);
}

}  // namespace

VORN_MODULE(double_data_buffer, "vorn.data.double_data_buffer", exec)
