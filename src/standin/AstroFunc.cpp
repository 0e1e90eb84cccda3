// Stand-in for AstroFunc.dll, the astrodynamic-function library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(AstroFunc)

#include "vorn/wrappers/exports/AstroFunc.def"
VORN_EXPORTS_AstroFunc(STANDIN_CHECK_EXPORT, _)
