// Stand-in for ObsOps.dll, the observation-operations library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(ObsOps)

#include "vorn/wrappers/exports/ObsOps.def"
VORN_EXPORTS_ObsOps(STANDIN_CHECK_EXPORT, _)
