// Stand-in for Sensor.dll, the sensor library. It models no satellites, sensors or
// computations yet: `SensorInit` accepts only the root library's handle,
// `SensorGetInfo` gives its information text, and every other export records
// its call and reports a failure (last error through DllMain) where it has a
// status to report; counts are 0 and removals of everything succeed, since
// nothing is ever loaded.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call.
#include "standin/standin.hpp"

STANDIN_EXPORT int32_t SensorInit(int64_t apPtr) {
    STANDIN_RECORD(apPtr);
    return standin::check_root("Sensor", apPtr);
}

STANDIN_EXPORT void SensorGetInfo(char* infoStr) {
    STANDIN_RECORD(infoStr);
    standin::put_text(infoStr, 128, "Vorn stand-in Sensor - Version: 1.0 - Linux x86-64");
}

STANDIN_EXPORT int32_t SensorLoadFile(const char* senFile) {
    STANDIN_RECORD(senFile);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorLoadCard(const char* card) {
    STANDIN_RECORD(card);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSaveFile(const char* senFile, int32_t saveMode, int32_t saveForm) {
    STANDIN_RECORD(senFile, saveMode, saveForm);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorRemove(int32_t senKey) {
    STANDIN_RECORD(senKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorRemoveAll() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT int32_t SensorGetCount() {
    STANDIN_RECORD();
    return 0;
}

STANDIN_EXPORT void SensorGetLoaded(int32_t order, int32_t* senKeys) {
    STANDIN_RECORD(order, senKeys);
}

STANDIN_EXPORT int32_t SensorGetLocAll(int32_t senKey, double* astroLat, double* astroLon,
                                       double* senPos, char* senDesc, int32_t* orbSatNum,
                                       char* secClass) {
    STANDIN_RECORD(senKey, astroLat, astroLon, senPos, senDesc, orbSatNum, secClass);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSetLocAll(int32_t senKey, double astroLat, double astroLon,
                                       const double* senPos, const char* senDesc, int32_t orbSatNum,
                                       char secClass) {
    STANDIN_RECORD(senKey, astroLat, astroLon, senPos, senDesc, orbSatNum, secClass);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorGetLocField(int32_t senKey, int32_t xf_SenLoc, char* valueStr) {
    STANDIN_RECORD(senKey, xf_SenLoc, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSetLocField(int32_t senKey, int32_t xf_SenLoc, const char* valueStr) {
    STANDIN_RECORD(senKey, xf_SenLoc, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorGet1L(int32_t senKey, char* viewType, char* obsType, int32_t* rngUnits,
                                   double* maxRngLim, char* boreType, double* boreVal1,
                                   double* boreVal2, double* intElev, double* intAz,
                                   double* minRngLim, int32_t* plntryRes, int32_t* isOptSite,
                                   int32_t* isSmSen, double* rngRateLim, int32_t* viewMode,
                                   double* solAspLim) {
    STANDIN_RECORD(senKey, viewType, obsType, rngUnits, maxRngLim, boreType, boreVal1, boreVal2,
                   intElev, intAz, minRngLim, plntryRes, isOptSite, isSmSen, rngRateLim, viewMode,
                   solAspLim);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSet1L(int32_t senKey, char viewType, char obsType, int32_t rngUnits,
                                   double maxRngLim, char boreType, double boreVal1,
                                   double boreVal2, double intElev, double intAz, double minRngLim,
                                   int32_t plntryRes, int32_t isOptSite, int32_t isSmSen,
                                   double rngRateLim, int32_t viewMode, double solAspLim) {
    STANDIN_RECORD(senKey, viewType, obsType, rngUnits, maxRngLim, boreType, boreVal1, boreVal2,
                   intElev, intAz, minRngLim, plntryRes, isOptSite, isSmSen, rngRateLim, viewMode,
                   solAspLim);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorGet2L(int32_t senKey, char* secClass, double* elevLim1,
                                   double* elevLim2, double* azLim1, double* azLim2,
                                   int32_t* azCount, double* azLim3, double* azLim4,
                                   double* elevLim3, double* elevLim4, double* boreOffset) {
    STANDIN_RECORD(senKey, secClass, elevLim1, elevLim2, azLim1, azLim2, azCount, azLim3, azLim4,
                   elevLim3, elevLim4, boreOffset);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSet2L(int32_t senKey, char secClass, double elevLim1, double elevLim2,
                                   double azLim1, double azLim2, int32_t azCount, double azLim3,
                                   double azLim4, double elevLim3, double elevLim4,
                                   double boreOffset) {
    STANDIN_RECORD(senKey, secClass, elevLim1, elevLim2, azLim1, azLim2, azCount, azLim3, azLim4,
                   elevLim3, elevLim4, boreOffset);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorGetLimField(int32_t senKey, int32_t xf_SenLim, char* valueStr) {
    STANDIN_RECORD(senKey, xf_SenLim, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSetLimField(int32_t senKey, int32_t xf_SenLim, const char* valueStr) {
    STANDIN_RECORD(senKey, xf_SenLim, valueStr);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorGetLines(int32_t senKey, char* line1, char* line2, char* line3) {
    STANDIN_RECORD(senKey, line1, line2, line3);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorGetOrbSatKey(int32_t senKey, int64_t* orbSatKey) {
    STANDIN_RECORD(senKey, orbSatKey);
    return standin::unsupported(__func__);
}

STANDIN_EXPORT int32_t SensorSetOrbSatKey(int32_t senKey, int64_t orbSatKey) {
    STANDIN_RECORD(senKey, orbSatKey);
    return standin::unsupported(__func__);
}

#include "vorn/wrappers/exports/Sensor.def"
VORN_EXPORTS_Sensor(STANDIN_CHECK_EXPORT, _)
