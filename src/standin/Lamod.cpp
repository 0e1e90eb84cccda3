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

STANDIN_EXPORT int32_t LamodInit(int64_t apPtr) {
    STANDIN_RECORD(apPtr);
    return standin::check_root("Lamod", apPtr);
}

STANDIN_EXPORT void LamodGetInfo(char* infoStr) {
    STANDIN_RECORD(infoStr);
    standin::put_text(infoStr, 128, "Vorn stand-in Lamod - Version: 1.0 - Linux x86-64");
}

STANDIN_EXPORT int32_t LamodLoadFile(const char* lamodInputFile) {
    STANDIN_RECORD(lamodInputFile);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodLoadCard(const char* card) {
    STANDIN_RECORD(card);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodSaveFile(const char* lamodFile, int32_t saveMode, int32_t saveForm) {
    STANDIN_RECORD(lamodFile, saveMode, saveForm);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT void LamodGetNumOfSensSats(int32_t* numOfSens, int32_t* numOfSats) {
    STANDIN_RECORD(numOfSens, numOfSats);
}

STANDIN_EXPORT void LamodGetSenNums(int32_t* senNums) {
    STANDIN_RECORD(senNums);
}

STANDIN_EXPORT void LamodGetSatNums(int32_t* satNums) {
    STANDIN_RECORD(satNums);
}

STANDIN_EXPORT void LamodGet1pCard(char* lamod1pCard) {
    STANDIN_RECORD(lamod1pCard);
}

STANDIN_EXPORT void LamodGet1pAll(int32_t* timeFlg, double* startTime, double* stopTime,
                                  double* interval, int32_t* prtOpt, int32_t* punchObs,
                                  int32_t* visFlg, int32_t* stepMode, char* obsType,
                                  int32_t* diagMode, double* solAspAngle) {
    STANDIN_RECORD(timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode,
                   obsType, diagMode, solAspAngle);
}

STANDIN_EXPORT void LamodSet1pAll(int32_t timeFlg, double startTime, double stopTime,
                                  double interval, int32_t prtOpt, int32_t punchObs, int32_t visFlg,
                                  int32_t stepMode, char obsType, int32_t diagMode,
                                  double solAspAngle) {
    STANDIN_RECORD(timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode,
                   obsType, diagMode, solAspAngle);
}

STANDIN_EXPORT int32_t LamodGet1pField(int32_t xf_1P, char* valueStr) {
    STANDIN_RECORD(xf_1P, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodSet1pField(int32_t xf_1P, const char* valueStr) {
    STANDIN_RECORD(xf_1P, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT void LamodGet3pAll(int32_t* cvOption, int32_t* cvSenNums) {
    STANDIN_RECORD(cvOption, cvSenNums);
}

STANDIN_EXPORT void LamodSet3pAll(int32_t cvOption, const int32_t* cvSenNums) {
    STANDIN_RECORD(cvOption, cvSenNums);
}

STANDIN_EXPORT void LamodGetObsFileName(char* obsFileName) {
    STANDIN_RECORD(obsFileName);
}

STANDIN_EXPORT void LamodSetObsFileName(const char* obsFileName) {
    STANDIN_RECORD(obsFileName);
}

STANDIN_EXPORT int32_t LamodSenSatVisible(int32_t senKey, int64_t satKey) {
    STANDIN_RECORD(senKey, satKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int64_t LamodInitSenSat(int32_t senKey, int64_t satKey) {
    STANDIN_RECORD(senKey, satKey);
    standin::unsupported(__func__);
    return 0;
}

STANDIN_EXPORT int32_t LamodGetSenSatDataAll(int64_t senSatKey, int32_t* senKey, int64_t* satKey,
                                             int32_t* numOfPasses, double* startTime,
                                             double* stopTime, double* interval) {
    STANDIN_RECORD(senSatKey, senKey, satKey, numOfPasses, startTime, stopTime, interval);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodGetSenSatDataField(int64_t senSatKey, int32_t xf_SenSat,
                                               char* valueStr) {
    STANDIN_RECORD(senSatKey, xf_SenSat, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodGetNumPasses(int64_t senSatKey) {
    STANDIN_RECORD(senSatKey);
    return 0;
}

STANDIN_EXPORT int32_t LamodGetRiseCulmSetTimes(int64_t senSatKey, double* xa_rcs) {
    STANDIN_RECORD(senSatKey, xa_rcs);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodComputeLookAngle(int64_t senSatKey, double ds50TAI, int32_t* lookCode,
                                             double* xa_look, double* xa_senPosVelLLH,
                                             double* xa_satPosVelLLH) {
    STANDIN_RECORD(senSatKey, ds50TAI, lookCode, xa_look, xa_senPosVelLLH, xa_satPosVelLLH);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodGetOrbSenViewdata(int64_t senSatKey, int32_t* numOfViews,
                                              double* viewTimes, double* azims, double* elevs,
                                              double* ranges, double* rngRates) {
    STANDIN_RECORD(senSatKey, numOfViews, viewTimes, azims, elevs, ranges, rngRates);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodGetViewDataField(int64_t senSatKey, int32_t xf_View, char* valueStr) {
    STANDIN_RECORD(senSatKey, xf_View, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodCompRaDec(const double* senPos, const double* senVel,
                                      const double* satPos, const double* satVel, double* ra,
                                      double* dec, double* raDot, double* decDot, double* range) {
    STANDIN_RECORD(senPos, senVel, satPos, satVel, ra, dec, raDot, decDot, range);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodGenObs(int64_t senSatKey, int32_t maxObs, char obsType,
                                   const double* xa_obsTimes, char* b3Lines, int32_t* numOfObs) {
    STANDIN_RECORD(senSatKey, maxObs, obsType, xa_obsTimes, b3Lines, numOfObs);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodRemoveSenSat(int64_t senSatKey) {
    STANDIN_RECORD(senSatKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t LamodRemoveAllSenSats() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT void LamodReset() {
    STANDIN_RECORD();
}

#include "vorn/wrappers/exports/Lamod.def"
VORN_EXPORTS_Lamod(STANDIN_CHECK_EXPORT, _)
