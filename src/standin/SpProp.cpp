// Stand-in for SpProp.dll, the special-perturbations propagator library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(SpProp)

#include "vorn/wrappers/exports/SpProp.def"
VORN_EXPORTS_SpProp(STANDIN_CHECK_EXPORT, _)
