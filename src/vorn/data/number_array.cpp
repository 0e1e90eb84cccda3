// NumberArray: a list of numbers sized by its caller.
#include "vorn/data/number_array.hpp"

namespace {

constexpr char name[] = "vorn.data.number_array.NumberArray";
constexpr char doc[] = "NumberArray(size): a zero-filled array of size numbers filled by a native call";
constexpr char to_ptr_name[] = "vorn.data.number_array.NumberArray.to_ptr";
using array = data::sized_buffer_class<NumberArray, NumberArray_table, name, doc, to_ptr_name>;

int exec(PyObject* m) { return array::add(m); }

}  // namespace

VORN_MODULE(number_array, "vorn.data.number_array", exec)
