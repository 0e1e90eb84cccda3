// Stand-in for Tle.dll, the two-line element library: it can be brought up with the root
// library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(Tle)

#include "vorn/wrappers/exports/Tle.def"
VORN_EXPORTS_Tle(STANDIN_CHECK_EXPORT, _)
