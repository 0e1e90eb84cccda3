// Stand-in for SpProp.dll, the special-perturbations propagator library: it can be brought
// up with the root library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(SpProp)

#include "vorn/wrappers/exports/SpProp.def"
VORN_EXPORTS_SpProp(STANDIN_CHECK_EXPORT, _)
