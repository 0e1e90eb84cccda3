// Stand-in for Lamod.dll, the look-angle library. It models no satellites, sensors or
// computations yet: `LamodInit` accepts only the root library's handle,
// `LamodGetInfo` gives its information text, and every other export records
// its call and reports a failure (last error through DllMain) where it has a
// status to report; counts are 0 and removals of everything succeed, since
// nothing is ever loaded.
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
