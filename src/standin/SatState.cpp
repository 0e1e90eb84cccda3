// Stand-in for SatState.dll, the satellite-state library. It models no satellites, sensors or
// computations yet: `SatStateInit` accepts only the root library's handle,
// `SatStateGetInfo` gives its information text, and every other export records
// its call and reports a failure (last error through DllMain) where it has a
// status to report; counts are 0 and removals of everything succeed, since
// nothing is ever loaded.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"

STANDIN_EXPORT int32_t SatStateInit(int64_t apPtr) {
    STANDIN_RECORD(apPtr);
    return standin::check_root("SatState", apPtr);
}

STANDIN_EXPORT void SatStateGetInfo(char* infoStr) {
    STANDIN_RECORD(infoStr);
    standin::put_text(infoStr, 128, "Vorn stand-in SatState - Version: 1.0 - Linux x86-64");
}

STANDIN_EXPORT int32_t SatStateLoadFile(const char* inputFile, int32_t xf_Task) {
    STANDIN_RECORD(inputFile, xf_Task);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateSaveFile(const char* outFile, int32_t saveMode, int32_t saveForm,
                                        int32_t xf_Task) {
    STANDIN_RECORD(outFile, saveMode, saveForm, xf_Task);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateRemoveSat(int64_t satKey) {
    STANDIN_RECORD(satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateRemoveSatAll(int64_t satKey) {
    STANDIN_RECORD(satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateRemoveAllSats() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT void SatStateReset() {
    STANDIN_RECORD();
}

STANDIN_EXPORT int32_t SatStateGetCount() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT void SatStateGetLoaded(int32_t order, int64_t* satKeys) {
    STANDIN_RECORD(order, satKeys);
}

STANDIN_EXPORT int64_t SatStateNumToKey(int32_t satNum) {
    STANDIN_RECORD(satNum);
    standin::unsupported(__func__);
    return 0;
}

STANDIN_EXPORT int32_t SatStateGetSatDataAll(int64_t satKey, int32_t* satNum, char* satName,
                                             char* eltType, int32_t* revNum, double* epochDs50UTC,
                                             double* bField, int32_t* elsetNum, double* incli,
                                             double* node, double* eccen, double* omega,
                                             double* mnAnomaly, double* mnMotion, double* periodMin,
                                             double* perigeeHt, double* apogeeHt, double* perigee,
                                             double* apogee, double* semiMajorAxis) {
    STANDIN_RECORD(satKey, satNum, satName, eltType, revNum, epochDs50UTC, bField, elsetNum, incli,
                   node, eccen, omega, mnAnomaly, mnMotion, periodMin, perigeeHt, apogeeHt, perigee,
                   apogee, semiMajorAxis);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateGetSatDataField(int64_t satKey, int32_t xf_Sat, char* retVal) {
    STANDIN_RECORD(satKey, xf_Sat, retVal);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateInitSat(int64_t satKey) {
    STANDIN_RECORD(satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateMse(int64_t satKey, double mse, double* ds50UTC, int32_t* revNum,
                                   double* pos, double* vel, double* llh) {
    STANDIN_RECORD(satKey, mse, ds50UTC, revNum, pos, vel, llh);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateDs50UTC(int64_t satKey, double ds50UTC, double* mse, int32_t* revNum,
                                       double* pos, double* vel, double* llh) {
    STANDIN_RECORD(satKey, ds50UTC, mse, revNum, pos, vel, llh);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateGetPropOut(int64_t satKey, int32_t index, double* destArr) {
    STANDIN_RECORD(satKey, index, destArr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateEphCom(int64_t primSatKey, int64_t secSatKey, double ds50UTC,
                                      int32_t uvwFlag, double* xa_Delta) {
    STANDIN_RECORD(primSatKey, secSatKey, ds50UTC, uvwFlag, xa_Delta);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateHasCovMtx(int64_t satKey) {
    STANDIN_RECORD(satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateGetCovUVW(int64_t satKey, double ds50UTC, double* covUVW) {
    STANDIN_RECORD(satKey, ds50UTC, covUVW);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SatStateGenEphFile(int64_t satKey, double startDs50UTC, double stopDs50UTC,
                                          double stepSizeSecs, const char* ephFileName,
                                          int32_t ephFileType) {
    STANDIN_RECORD(satKey, startDs50UTC, stopDs50UTC, stepSizeSecs, ephFileName, ephFileType);
    return standin::unsupported(__func__);
}

#include "vorn/wrappers/exports/SatState.def"
VORN_EXPORTS_SatState(STANDIN_CHECK_EXPORT, _)
