// Stand-in for ExtEphem.dll, the external-ephemeris library: it can be brought up with the
// root library's handle and tells what it is; it models nothing else.
#include "standin/standin.hpp"

STANDIN_INIT_AND_INFO(ExtEphem)

#include "vorn/wrappers/exports/ExtEphem.def"
VORN_EXPORTS_ExtEphem(STANDIN_CHECK_EXPORT, _)
