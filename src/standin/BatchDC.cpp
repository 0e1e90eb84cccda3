// Stand-in for BatchDC.dll, the batch orbit-fit library: it can be brought up with the root
// library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(BatchDC)

#include "vorn/wrappers/exports/BatchDC.def"
VORN_EXPORTS_BatchDC(STANDIN_CHECK_EXPORT, _)
