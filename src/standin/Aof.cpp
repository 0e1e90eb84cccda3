// Stand-in for Aof.dll, the Aof library. It loads nothing; it models the
// exports marked STANDIN_MODELLED below, and every other export records its
// call and reports a failure (last error through DllMain) where it has a
// status to report.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"
#include "vorn/wrappers/exports/Aof.def"

#define STANDIN_MODELLED_AofInit STANDIN_MODELLED
#define STANDIN_MODELLED_AofGetInfo STANDIN_MODELLED

STANDIN_INIT_AND_INFO(Aof)

STANDIN_EXPORTS(VORN_EXPORTS_Aof)
