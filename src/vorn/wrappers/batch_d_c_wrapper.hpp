// BatchDCWrapper: binding of the batch orbit-fit library BatchDC.dll.
#pragma once
#include <cstdint>
#include "vorn/runtime/binding.hpp"
#include "vorn/wrappers/exports/BatchDC.def"

VORN_DECLARE_BINDING(BatchDCWrapper, "vorn.wrappers.batch_d_c_wrapper", "BatchDC.dll", VORN_EXPORTS_BatchDC)
