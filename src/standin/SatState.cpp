// Stand-in for SatState.dll, the satellite-state library. It loads nothing;
// it models the exports marked STANDIN_MODELLED below (with nothing loaded,
// what they count or remove is none), and every other export records its call
// and reports a failure (last error through DllMain) where it has a status to
// report.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"
#include "vorn/wrappers/exports/SatState.def"

#define STANDIN_MODELLED_SatStateInit STANDIN_MODELLED
#define STANDIN_MODELLED_SatStateGetInfo STANDIN_MODELLED
#define STANDIN_MODELLED_SatStateRemoveAllSats STANDIN_MODELLED
#define STANDIN_MODELLED_SatStateGetCount STANDIN_MODELLED

STANDIN_INIT_AND_INFO(SatState)

STANDIN_EXPORT int32_t SatStateRemoveAllSats() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT int32_t SatStateGetCount() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORTS(VORN_EXPORTS_SatState)
