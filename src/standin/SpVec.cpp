// Stand-in for SpVec.dll, the state-vector library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(SpVec)

#include "vorn/wrappers/exports/SpVec.def"
VORN_EXPORTS_SpVec(STANDIN_CHECK_EXPORT, _)
