// Stand-in for Vcm.dll, the state-and-covariance library: it can be brought up with the root
// library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(Vcm)

#include "vorn/wrappers/exports/Vcm.def"
VORN_EXPORTS_Vcm(STANDIN_CHECK_EXPORT, _)
