// Stand-in for AstroFunc.dll, the astrodynamic-function library: it can be brought up with
// the root library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(AstroFunc)

#include "vorn/wrappers/exports/AstroFunc.def"
VORN_EXPORTS_AstroFunc(STANDIN_CHECK_EXPORT, _)
