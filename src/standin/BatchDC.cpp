// Stand-in for BatchDC.dll, the batch orbit-fit library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(BatchDC)

#include "vorn/wrappers/exports/BatchDC.def"
VORN_EXPORTS_BatchDC(STANDIN_CHECK_EXPORT, _)
