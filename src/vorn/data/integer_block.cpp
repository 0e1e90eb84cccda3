// IntDataBuffer200, IntDataBuffer256: zero-filled integer parameters of the
// batch orbit-fit calls, seen from Python through a typed view.
#include "vorn/data/integer_block.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

// String-literal concatenation appends this text to each class doc, so both classes share the same
// usage text.
#define USED_IN                                                           \
    "\n\nUsed as integer input parameters and integer output parameters " \
    "of BatchDC.\n\nUsed in:\n    BatchDCService.BatchDCSetParams\n"     \
    "    BatchDCService.BatchDCGetParams\n    BatchDCService.BatchDCSolve"

// Unlike the double-buffer template, doc and data_doc are passed in for each class. The element
// type is int32_t, through IntDataBuffer.
template <int N>
int define(PyObject* m, const char* name, const char* doc, const char* data_doc) {
    using B = IntDataBuffer<N>;
    using array = vorn::list_class<B, IntDataBuffer_table<N>, vorn::fixed_array<&B::data>>;
    return array::define(m, {.name = name, .doc = doc, .data_doc = data_doc});
}

int exec(PyObject* m) {
    // The 200-element class is defined first; if it fails, exec returns -1 and the 256-element
    // class is never defined.
    if (define<200>(m, VORN_CLASS_NAME(IntDataBuffer200), "Array of 200 integers" USED_IN,
                    "Data array of 200 integers") < 0)
        return -1;
    // The 256-element class's result is exec's.
    return define<256>(m, VORN_CLASS_NAME(IntDataBuffer256),
                       "Array of 256 integers" USED_IN, "Data array of 256 integers");
}

}  // namespace

VORN_MODULE(integer_block, exec)
