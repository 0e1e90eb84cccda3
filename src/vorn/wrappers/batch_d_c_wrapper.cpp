/*
 * Builds module batch_d_c_wrapper for BatchDCWrapper from the VORN_EXPORTS_BatchDC export list.
 */
#include "vorn/wrappers/batch_d_c_wrapper.hpp"

VORN_BINDING_MODULE(batch_d_c_wrapper, BatchDCWrapper, VORN_EXPORTS_BatchDC)
