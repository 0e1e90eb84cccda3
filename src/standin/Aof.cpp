// Stand-in for Aof.dll, the Aof library. It models no satellites, sensors or
// computations yet: `AofInit` accepts only the root library's handle,
// `AofGetInfo` gives its information text, and every other export records
// its call and reports a failure (last error through DllMain) where it has a
// status to report; counts are 0 and removals of everything succeed, since
// nothing is ever loaded.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"

STANDIN_EXPORT int32_t AofInit(int64_t apPtr) {
    STANDIN_RECORD(apPtr);
    return standin::check_root("Aof", apPtr);
}

STANDIN_EXPORT void AofGetInfo(char* infoStr) {
    STANDIN_RECORD(infoStr);
    standin::put_text(infoStr, 128, "Vorn stand-in Aof - Version: 1.0 - Linux x86-64");
}

STANDIN_EXPORT int32_t AofLoadFile(const char* aofInputFile) {
    STANDIN_RECORD(aofInputFile);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t AofLoadFileAll(const char* aofInputFile) {
    STANDIN_RECORD(aofInputFile);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t AofLoadCard(const char* card) {
    STANDIN_RECORD(card);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT void AofGetDataFrInputFiles(double* xa_aofCtrl, int32_t* numOfInpSats,
                                           int32_t* satNums, int32_t* numOfAreas, double* xa_areas,
                                           int32_t* numOfSensors, int32_t* senNums) {
    STANDIN_RECORD(xa_aofCtrl, numOfInpSats, satNums, numOfAreas, xa_areas, numOfSensors, senNums);
}

STANDIN_EXPORT void AofReset() {
    STANDIN_RECORD();
}

STANDIN_EXPORT int32_t AofBasic(const double* xa_aofCtrl, int64_t satKey, const double* xa_area,
                                int32_t* numOfPasses, double* entryTimes, double* exitTimes) {
    STANDIN_RECORD(xa_aofCtrl, satKey, xa_area, numOfPasses, entryTimes, exitTimes);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t AofComplex(int64_t satKey, const double* xa_aofCtrl, const double* xa_area,
                                  int32_t numOfLlhPts, const double* llhArr, int32_t* numOfPasses,
                                  double* xa_entExitTimes) {
    STANDIN_RECORD(satKey, xa_aofCtrl, xa_area, numOfLlhPts, llhArr, numOfPasses, xa_entExitTimes);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t AofGetLook(double ds50TAI, const double* llh, const double* satPos,
                                  double* xa_look) {
    STANDIN_RECORD(ds50TAI, llh, satPos, xa_look);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t AofGetView(double ds50TAI, const double* llh, int64_t satKey,
                                  double* xa_view) {
    STANDIN_RECORD(ds50TAI, llh, satKey, xa_view);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT double AofGetDarknessLevel(double ds50TAI, const double* llh) {
    STANDIN_RECORD(ds50TAI, llh);
    standin::unsupported(__func__);
    return 0.0;
}

#include "vorn/wrappers/exports/Aof.def"
VORN_EXPORTS_Aof(STANDIN_CHECK_EXPORT, _)
