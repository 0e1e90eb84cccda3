// IntDataBuffer200, IntDataBuffer256: zero-filled integer parameters of the
// batch orbit-fit calls, seen from Python through a typed view.
#include "vorn/data/integer_block.hpp"
#include "vorn/data/array_class.hpp"

namespace {

#define USED_IN                                                           \
    "\n\nUsed as integer input parameters and integer output parameters " \
    "of BatchDC.\n\nUsed in:\n    BatchDCService.BatchDCSetParams\n"     \
    "    BatchDCService.BatchDCGetParams\n    BatchDCService.BatchDCSolve"

#define BUFFER(N)                                                                      \
    constexpr char name##N[] = "vorn.data.integer_block.IntDataBuffer" #N;              \
    constexpr char doc##N[] = "Array of " #N " integers" USED_IN;                       \
    constexpr char data_doc##N[] = "Data array of " #N " integers";                     \
    using buffer##N =                                                                  \
        data::array_class<IntDataBuffer<N>, IntDataBuffer_table<N>, name##N, doc##N, data_doc##N>;
BUFFER(200)
BUFFER(256)

int exec(PyObject* m) {
    return VORN_ADD_ARRAY_CLASS(m, buffer200) < 0 ? -1 : VORN_ADD_ARRAY_CLASS(m, buffer256);
}

}  // namespace

VORN_MODULE(integer_block, "vorn.data.integer_block", exec)
