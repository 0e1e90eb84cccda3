// Stand-in for Tle.dll, the two-line element library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(Tle)

#include "vorn/wrappers/exports/Tle.def"
VORN_EXPORTS_Tle(STANDIN_CHECK_EXPORT, _)
