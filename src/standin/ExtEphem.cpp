// Stand-in for ExtEphem.dll, the external-ephemeris library. It models every export of its
// table (the check at the end fails the build for one without a body).
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(ExtEphem)

#include "vorn/wrappers/exports/ExtEphem.def"
VORN_EXPORTS_ExtEphem(STANDIN_CHECK_EXPORT, _)
