// Stand-in for Lamod.dll, the look-angle library. It loads nothing; it models
// the exports marked STANDIN_MODELLED below (with nothing loaded, what they
// count or remove is none), and every other export records its call and
// reports a failure (last error through DllMain) where it has a status to
// report.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"
#include "vorn/wrappers/exports/Lamod.def"

#define STANDIN_MODELLED_LamodInit STANDIN_MODELLED
#define STANDIN_MODELLED_LamodGetInfo STANDIN_MODELLED
#define STANDIN_MODELLED_LamodGetNumPasses STANDIN_MODELLED
#define STANDIN_MODELLED_LamodRemoveAllSenSats STANDIN_MODELLED

STANDIN_INIT_AND_INFO(Lamod)

STANDIN_EXPORT int32_t LamodGetNumPasses(int64_t senSatKey) {
    STANDIN_RECORD(senSatKey);
    return 0;
}

STANDIN_EXPORT int32_t LamodRemoveAllSenSats() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORTS(VORN_EXPORTS_Lamod)
