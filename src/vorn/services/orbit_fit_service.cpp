// BatchDCService: the process's one batch orbit-fit service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/integer_block.hpp"
#include "vorn/wrappers/batch_d_c_wrapper.hpp"

VORN_FACADE(orbit_fit_service, BatchDCService, BatchDCWrapper, IntDataBuffer200, IntDataBuffer256,
            VORN_DOUBLE_BUFFERS, VORN_KEY_PAIR)
