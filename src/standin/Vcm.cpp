// Stand-in for Vcm.dll, the state-and-covariance library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(Vcm)

#include "vorn/wrappers/exports/Vcm.def"
VORN_EXPORTS_Vcm(STANDIN_CHECK_EXPORT, _)
