// NumberArray: `size` signed 32-bit numbers (sensor or satellite numbers)
// that a native call writes through to_ptr.
#pragma once
#include "vorn/data/array_class.hpp"

VORN_SIZED_BUFFER_STRUCT(NumberArray, int32_t)
VORN_CLASS(NumberArray, "vorn.data.number_array", "NumberArray", NumberArray_table)
