// _EnvConstService: the service over EnvConst.dll, the environment-constant
// library (GEO and FK models in force, their constants, settings files).
// Slot N (from 3) calls EnvConstWrapper slot N.
#pragma once
#include "vorn/runtime/service.hpp"
#include "vorn/wrappers/earth_model_wrapper.hpp"

// The same 13 rows, in the same order, as the METHODS list in _earth_model_service.cpp, differing
// only in the leading C that each row passes back to M. A row changed in one list and not the
// other leaves the two out of step.
#define VORN_ENV_CONST_METHODS(M, C)                                                    \
    M(C, EnvInit, status, i64<"apPtr">)                                                 \
    M(C, EnvGetInfo, outputs, text_out<128>)                                            \
    M(C, EnvLoadFile, status, text<"envFile", 512>)                                     \
    M(C, EnvSaveFile, status, text<"envConstFile", 512>, i32<"saveMode">, i32<"saveForm">) \
    M(C, EnvGetFkIdx, value<int32_t>)                                                   \
    M(C, EnvSetFkIdx, nothing, i32<"xf_FkMod">)                                         \
    M(C, EnvGetGeoIdx, value<int32_t>)                                                  \
    M(C, EnvSetGeoIdx, nothing, i32<"xf_GeoMod">)                                       \
    M(C, EnvGetGeoStr, outputs, text_out<6>)                                            \
    M(C, EnvSetGeoStr, nothing, text<"geoStr", 6>)                                      \
    M(C, EnvGetGeoConst, value<double>, i32<"xf_GeoCon">)                               \
    M(C, EnvGetFkConst, value<double>, i32<"xf_FkCon">)                                 \
    M(C, EnvGetFkPtr, value<int64_t>)

// Declares _EnvConstService over EnvConstWrapper, held as _earth_model_wrapper.
VORN_DECLARE_SERVICE(_EnvConstService, EnvConstWrapper, _earth_model_wrapper,
                     VORN_ENV_CONST_METHODS)
