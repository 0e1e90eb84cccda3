// IntDataBuffer200, IntDataBuffer256: zero-filled integer parameters of the
// batch orbit-fit calls, seen from Python through a typed view.
#include "vorn/data/integer_block.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

#define USED_IN                                                           \
    "\n\nUsed as integer input parameters and integer output parameters " \
    "of BatchDC.\n\nUsed in:\n    BatchDCService.BatchDCSetParams\n"     \
    "    BatchDCService.BatchDCGetParams\n    BatchDCService.BatchDCSolve"

template <int N, const char* name, const char* doc, const char* data_doc> struct buffer_class {
    using Self = IntDataBuffer<N>;
    static inline PyTypeObject type;
    static int32_t* data_ptr(Self* self) { return self->data; }
    static inline IntDataBuffer_table<N> table{data_ptr};
    static inline vorn::field fields[] = {{"data", &Self::data, data_doc}};
    static inline vorn::record_spec spec{.name = name,
                                         .size = sizeof(Self),
                                         .doc = doc,
                                         .fields = fields,
                                         .construct = vorn::construction::ignoring_args,
                                         .table = &table};
};

#define BUFFER(N)                                                                      \
    constexpr char name##N[] = "vorn.data.integer_block.IntDataBuffer" #N;              \
    constexpr char doc##N[] = "Array of " #N " integers" USED_IN;                       \
    constexpr char data_doc##N[] = "Data array of " #N " integers";                     \
    using buffer##N = buffer_class<N, name##N, doc##N, data_doc##N>;
BUFFER(200)
BUFFER(256)

// Named outside the class template, as define_record needs with GCC 12.
#define ADD(N) vorn::define_record<buffer##N::spec>(m, buffer##N::type)

int exec(PyObject* m) { return ADD(200) < 0 ? -1 : ADD(256); }

}  // namespace

VORN_MODULE(integer_block, "vorn.data.integer_block", exec)
