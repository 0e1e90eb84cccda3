// Stand-in for Sgp4Prop.dll, the SGP4 propagator library. It loads nothing;
// it models the exports marked STANDIN_MODELLED below (with nothing loaded,
// what they remove is none), and every other export, its init among them,
// records its call and reports a failure (last error through DllMain).
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"
#include "vorn/wrappers/exports/Sgp4Prop.def"

#define STANDIN_MODELLED_Sgp4GetInfo STANDIN_MODELLED
#define STANDIN_MODELLED_Sgp4RemoveAllSats STANDIN_MODELLED

STANDIN_GET_INFO(Sgp4Prop, Sgp4)

STANDIN_EXPORT int32_t Sgp4RemoveAllSats() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORTS(VORN_EXPORTS_Sgp4Prop)
