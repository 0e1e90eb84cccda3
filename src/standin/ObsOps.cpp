// Stand-in for ObsOps.dll, the observation-operations library: it can be brought up with the
// root library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(ObsOps)

#include "vorn/wrappers/exports/ObsOps.def"
VORN_EXPORTS_ObsOps(STANDIN_CHECK_EXPORT, _)
