// Stand-in for SpVec.dll, the state-vector library: it can be brought up with the root
// library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(SpVec)

#include "vorn/wrappers/exports/SpVec.def"
VORN_EXPORTS_SpVec(STANDIN_CHECK_EXPORT, _)
