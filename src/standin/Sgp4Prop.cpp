// Stand-in for Sgp4Prop.dll, the SGP4 propagator library. It models no satellites, sensors or
// computations yet: `Sgp4PropInit` accepts only the root library's handle,
// `Sgp4PropGetInfo` gives its information text, and every other export records
// its call and reports a failure (last error through DllMain) where it has a
// status to report; counts are 0 and removals of everything succeed, since
// nothing is ever loaded.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"

STANDIN_EXPORT int32_t Sgp4Init(int64_t apPtr) {
    STANDIN_RECORD(apPtr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT void Sgp4GetInfo(char* infoStr) {
    STANDIN_RECORD(infoStr);
    standin::put_text(infoStr, 128, "Vorn stand-in Sgp4Prop - Version: 1.0 - Linux x86-64");
}

STANDIN_EXPORT int32_t Sgp4InitSat(int64_t satKey) {
    STANDIN_RECORD(satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int64_t Sgp4GetSatPtr(int64_t satKey) {
    STANDIN_RECORD(satKey);
    standin::unsupported(__func__);
    return 0;
}

STANDIN_EXPORT int32_t Sgp4RemoveSat(int64_t satKey) {
    STANDIN_RECORD(satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4RemoveAllSats() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT int32_t Sgp4PropMse(int64_t satKey, double mse, double* ds50UTC, double* pos,
                                   double* vel, double* llh) {
    STANDIN_RECORD(satKey, mse, ds50UTC, pos, vel, llh);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4PropMseQuick(int64_t satKey, int64_t satPtr, double mse, double* pos,
                                        double* vel) {
    STANDIN_RECORD(satKey, satPtr, mse, pos, vel);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4PropDs50UTC(int64_t satKey, double ds50UTC, double* mse, double* pos,
                                       double* vel, double* llh) {
    STANDIN_RECORD(satKey, ds50UTC, mse, pos, vel, llh);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4PropDs50UtcLLH(int64_t satKey, double ds50UTC, double* llh) {
    STANDIN_RECORD(satKey, ds50UTC, llh);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4PropDs50UtcPos(int64_t satKey, double ds50UTC, double* pos) {
    STANDIN_RECORD(satKey, ds50UTC, pos);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4GetPropOut(int64_t satKey, int32_t xf_Sgp4Out, double* destArr) {
    STANDIN_RECORD(satKey, xf_Sgp4Out, destArr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4PosVelToKep(int32_t yr, double day, double* pos, double* vel,
                                       double* posNew, double* velNew, double* xa_kep) {
    STANDIN_RECORD(yr, day, pos, vel, posNew, velNew, xa_kep);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t Sgp4ReepochTLE(int64_t satKey, double reEpochDs50UTC, char* line1Out,
                                      char* line2Out) {
    STANDIN_RECORD(satKey, reEpochDs50UTC, line1Out, line2Out);
    return standin::unsupported(__func__);
}

#include "vorn/wrappers/exports/Sgp4Prop.def"
VORN_EXPORTS_Sgp4Prop(STANDIN_CHECK_EXPORT, _)
