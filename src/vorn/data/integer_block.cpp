// IntDataBuffer200, IntDataBuffer256: zero-filled integer parameters of the
// batch orbit-fit calls, seen from Python through a typed view.
#include "vorn/data/integer_block.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

template <int N> struct buffer_class {
    using Self = IntDataBuffer<N>;
    static inline PyTypeObject type;
    static int32_t* data_ptr(Self* self) { return self->data; }
    static inline IntDataBuffer_table<N> table{data_ptr};

    static int add(PyObject* m, const char* qualname, const char* doc, const char* data_doc) {
        static PyGetSetDef getset[] = {
            vorn::view<&Self::data>("data", data_doc),
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        return vorn::define_class(m, type,
                                  {.name = qualname,
                                   .size = sizeof(Self),
                                   .doc = doc,
                                   .new_ = vorn::new_ignoring_args<&table>,
                                   .getset = getset,
                                   .table = &table,
                                   .refuse_pickling = vorn::nontrivial_cinit});
    }
};

#define USED_IN                                                      \
    "\n\nUsed as integer input parameters and integer output parameters " \
    "of BatchDC.\n\nUsed in:\n    BatchDCService.BatchDCSetParams\n"     \
    "    BatchDCService.BatchDCGetParams\n    BatchDCService.BatchDCSolve"

int exec(PyObject* m) {
    if (buffer_class<200>::add(m, "vorn.data.integer_block.IntDataBuffer200",
                               "Array of 200 integers" USED_IN, "Data array of 200 integers") < 0)
        return -1;
    return buffer_class<256>::add(m, "vorn.data.integer_block.IntDataBuffer256",
                                  "Array of 256 integers" USED_IN, "Data array of 256 integers");
}

}  // namespace

VORN_MODULE(integer_block, "vorn.data.integer_block", exec)
