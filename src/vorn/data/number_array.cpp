// NumberArray: a list of numbers sized by its caller.
#include "vorn/data/number_array.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

using Array = vorn::list_class<NumberArray, NumberArray_table, vorn::rows<>>;

int exec(PyObject* m) {
    return Array::define(
        m, {.name = VORN_CLASS_NAME(NumberArray),
            .doc = "A zero-filled array of size numbers filled by a native "
                   "call"});
}

}  // namespace

VORN_MODULE(number_array, exec)
