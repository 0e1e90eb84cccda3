// _TimeFuncService: the service over TimeFunc.dll, the time-function library
// (time scales, calendar and date-time-group conversions, Greenwich angle,
// timing constants, prediction control). Slot N (from 3) calls
// TimeFuncWrapper slot N, except slot 32, TimeConvFrTo, which is reserved for
// a future conversion and calls nothing.
#pragma once
#include "vorn/runtime/service.hpp"
#include "vorn/wrappers/time_func_wrapper.hpp"

// Slots 3 to 31.
#define VORN_TIME_FUNC_CONVERSIONS(M, C)                                                   \
    M(C, TimeFuncInit, status, i64<"apPtr">)                                              \
    M(C, TimeFuncGetInfo, outputs, text_out<128>)                                         \
    M(C, TConLoadFile, status, text<"tconFile", 512>)                                     \
    M(C, TimeFuncLoadFile, status, text<"tconFile", 512>)                                 \
    M(C, IsTConFileLoaded, value<int32_t>)                                                \
    M(C, TConSaveFile, status, text<"tConFile", 512>, i32<"saveMode">, i32<"saveForm">)   \
    M(C, TConAddARec, status, f64<"refDs50UTC">, f64<"leapDs50UTC">, f64<"taiMinusUTC">,  \
      f64<"ut1MinusUTC">, f64<"ut1Rate">, f64<"polarX">, f64<"polarY">)                   \
    M(C, TConAddOne, status, f64<"refDs50UTC">, f64<"taiMinusUTC">, f64<"ut1MinusUTC">,   \
      f64<"ut1Rate">, f64<"polarX">, f64<"polarY">)                                       \
    M(C, UTCToTConRec, outputs, f64<"ds50UTC">, out<double>, out<double>, out<double>,    \
      out<double>, out<double>)                                                           \
    M(C, TConRemoveAll, status)                                                           \
    M(C, UTCToDTG20, outputs, f64<"ds50UTC">, text_out<20>)                               \
    M(C, UTCToDTG19, outputs, f64<"ds50UTC">, text_out<19>)                               \
    M(C, UTCToDTG17, outputs, f64<"ds50UTC">, text_out<17>)                               \
    M(C, UTCToDTG15, outputs, f64<"ds50UTC">, text_out<15>)                               \
    M(C, DTGToUTC, value<double>, text<"dtg", 20>)                                        \
    M(C, UTCToTAI, value<double>, f64<"ds50UTC">)                                         \
    M(C, UTCToUT1, value<double>, f64<"ds50UTC">)                                         \
    M(C, UTCToET, value<double>, f64<"ds50UTC">)                                          \
    M(C, TAIToUTC, value<double>, f64<"ds50TAI">)                                         \
    M(C, TAIToUT1, value<double>, f64<"ds50TAI">)                                         \
    M(C, YrDaysToUTC, value<double>, i32<"year">, f64<"dayOfYear">)                       \
    M(C, UTCToYrDays, outputs, f64<"ds50UTC">, out<int32_t>, out<double>)                 \
    M(C, TimeComps1ToUTC, value<double>, i32<"year">, i32<"dayOfYear">, i32<"hh">,        \
      i32<"mm">, f64<"sss">)                                                              \
    M(C, UTCToTimeComps1, outputs, f64<"ds50UTC">, out<int32_t>, out<int32_t>,            \
      out<int32_t>, out<int32_t>, out<double>)                                            \
    M(C, TimeComps2ToUTC, value<double>, i32<"year">, i32<"mon">, i32<"dayOfMonth">,      \
      i32<"hh">, i32<"mm">, f64<"sss">)                                                   \
    M(C, UTCToTimeComps2, outputs, f64<"ds50UTC">, out<int32_t>, out<int32_t>,            \
      out<int32_t>, out<int32_t>, out<int32_t>, out<double>)                              \
    M(C, ThetaGrnwch, value<double>, f64<"ds50UT1">, i64<"envFk">)                        \
    M(C, ThetaGrnwchFK4, value<double>, f64<"ds50UT1">)                                   \
    M(C, ThetaGrnwchFK5, value<double>, f64<"ds50UT1">)

// Slots 33 to 35.
#define VORN_TIME_FUNC_PREDICTION(M, C)                                                    \
    M(C, Get6P, outputs, out<int32_t>, out<int32_t>, out<double>, out<double>, out<double>) \
    M(C, Set6P, nothing, i32<"startFrEpoch">, i32<"stopFrEpoch">, f64<"startTime">,       \
      f64<"stopTime">, f64<"interval">)                                                   \
    M(C, Get6PCardLine, outputs, text_out<512>)

// The whole table; slot 32 has the shape of a double-valued method.
#define VORN_TIME_FUNC_METHODS(M, C)                                  \
    VORN_TIME_FUNC_CONVERSIONS(M, C)                                  \
    M(C, TimeConvFrTo, value<double>, i32<"funcIdx">, f64<"frArr">)   \
    VORN_TIME_FUNC_PREDICTION(M, C)

// The blocks expand as conversions, then TimeConvFrTo, then prediction, and the block comments
// number the rows by position from slot 3. The 29 conversion rows fill slots 3 to 31 (TimeFuncInit
// is 3, ThetaGrnwchFK5 is 31), TimeConvFrTo is 32, and Get6P, Set6P and Get6PCardLine are 33 to
// 35, so inserting or moving a row shifts every slot after it. Each row gives the export, its
// result kind and its native parameters in order. Every outputs row has out<T> or text_out<N>
// parameters, and no other row has any.
VORN_DECLARE_SERVICE(_TimeFuncService, TimeFuncWrapper, _time_func_wrapper,
                     VORN_TIME_FUNC_METHODS)
