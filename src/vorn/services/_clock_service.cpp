// _TimeFuncService: the service over TimeFunc.dll, the time-function library
// (time scales, calendar and date-time-group conversions, Greenwich angle,
// timing constants, prediction control). Slot N (from 3) calls
// TimeFuncWrapper slot N, except TimeConvFrTo's, which is reserved for a
// future conversion and calls nothing.
#include "vorn/services/frame.hpp"
#include "vorn/wrappers/time_func_wrapper.hpp"

namespace {

// Descriptor handed to VORN_SERVICE together with METHODS. It has no needs list and no
// import_classes, unlike the Rotas descriptor. Every entry in this table takes and returns only
// numbers and text.
struct _clock_service {
    using binding = TimeFuncWrapper;
    static constexpr const char* name = "_TimeFuncService";
    static constexpr const char* member = "_time_func_wrapper";
    static constexpr int32_t checksum = 0xb555a67;
};

// Takes the int64 handle as its only argument and returns the library's status as an int. It is
// the table's first entry.
constexpr char doc_TimeFuncInit[] =
    "TimeFuncInit\n"
    "Initializes the TimeFunc dll for use in the program\n"
    "Parameters:\n"
    "    apPtr (int64): The handle that was returned from DllMainInit()\n"
    "Returns:\n"
    "    int: 0 if TimeFunc.dll is initialized successfully, non-0 if there is an error";
// The 128-character info text is the table entry's only parameter, and it is an output, so the
// method takes no arguments.
constexpr char doc_TimeFuncGetInfo[] =
    "TimeFuncGetInfo\n"
    "Returns the information about the TimeFunc dll\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    infoStr (str, internal data of a 128-character array): A string to hold the "
    "information about the current version of TimeFunc.dll";
// TConLoadFile and TimeFuncLoadFile both take a 512-character file name. Per its docstring, only
// TimeFuncLoadFile also reads the 6P-card prediction control that Get6P reports.
constexpr char doc_TConLoadFile[] =
    "TConLoadFile\n"
    "Loads timing constants data from an input file\n"
    "Parameters:\n"
    "    tconFile (str, internal data of a 512-character array): The name of the file from "
    "which to read timing constants data\n"
    "Returns:\n"
    "    int: 0 if the timing constants data were read successfully, non-0 if there is an "
    "error";
constexpr char doc_TimeFuncLoadFile[] =
    "TimeFuncLoadFile\n"
    "Loads timing constants data and prediction control (6P-card) from an input file\n"
    "Parameters:\n"
    "    tconFile (str, internal data of a 512-character array): The name of the file from "
    "which to read timing constants data and/or prediction control data\n"
    "Returns:\n"
    "    int: 0 if the input file is read successfully, non-0 if there is an error";
// The table reads the int32 result as the value itself, so 1 or 0 is returned directly. The method
// has no parameters.
constexpr char doc_IsTConFileLoaded[] =
    "IsTConFileLoaded\n"
    "Checks to see if timing constants have been loaded into memory\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    int: 1 if timing constants have been loaded, 0 if not";
// saveMode 0 creates the file and 1 appends to it. saveForm 1 is reserved, which leaves 0, text,
// as the only form described.
constexpr char doc_TConSaveFile[] =
    "TConSaveFile\n"
    "Saves currently loaded timing constants data to a file\n"
    "Parameters:\n"
    "    tConFile (str, internal data of a 512-character array): The name of the file in "
    "which to save the timing constants data\n"
    "    saveMode (int): Specifies whether to create a new file or append to an existing one "
    "(0 = create, 1= append)\n"
    "    saveForm (int): Specifies the mode in which to save the file (0 = text format, 1 = not "
    "yet implemented, reserved for future)\n"
    "Returns:\n"
    "    int: 0 if the timing constants data was successfully saved to the file, non-0 if "
    "there is an error";
// The values and result that both ways of adding a record share.
#define TCON_RECORD_VALUES                                                                 \
    "    taiMinusUTC (float): TAI minus UTC offset at the reference time (seconds)\n"       \
    "    ut1MinusUTC (float): UT1 minus UTC offset at the reference time (seconds)\n"       \
    "    ut1Rate (float): UT1 rate of change versus UTC at the reference time (msec/day)\n" \
    "    polarX (float): Polar wander (X direction) at the reference time (arc-seconds)\n"  \
    "    polarY (float): Polar wander (Y direction) at the reference time (arc-seconds)\n"  \
    "Returns:\n"                                                                          \
    "    int: 0 if the timing constant record is successfully added to memory, non-0 if "  \
    "there is an error"
// The string ends with TCON_RECORD_VALUES, joined by literal concatenation, so the five values and
// the status read the same in both add docstrings. TConAddARec takes seven doubles: the reference
// and leap times, then the five values.
constexpr char doc_TConAddARec[] =
    "TConAddARec\n"
    "Adds a timing constant record to memory. This function is kept for compatibility with "
    "older software; loading a timing constants file is the documented way\n"
    "Parameters:\n"
    "    refDs50UTC (float): Reference time (days since 1950, UTC)\n"
    "    leapDs50UTC (float): Leap Second time (days since 1950, UTC)\n"
    TCON_RECORD_VALUES;
// Shares the tail of TConAddARec but has no leapDs50UTC, so its table entry takes six doubles. The
// macro is undefined right after this, so the name serves only these two constants.
constexpr char doc_TConAddOne[] =
    "TConAddOne\n"
    "Adds one timing constant record to memory. This function is kept for compatibility with "
    "older software; loading a timing constants file is the documented way\n"
    "Parameters:\n"
    "    refDs50UTC (float): Reference time (days since 1950, UTC)\n"
    TCON_RECORD_VALUES;
#undef TCON_RECORD_VALUES
// Takes one double and fills five out-doubles, returned in the docstring's order. When no record
// matches the time, all five come back as 0.
constexpr char doc_UTCToTConRec[] =
    "UTCToTConRec\n"
    "Retrieves the timing constants record, if exists, at the requested input time in ds50UTC. "
    "If the requested record is not found, 0's will be returned for all of the constants\n"
    "Parameters:\n"
    "    ds50UTC (float): Input days since 1950 in UTC\n"
    "Returns:\n"
    "    taiMinusUTC (float): Returned TAI minus UTC offset at the requested time (seconds)\n"
    "    ut1MinusUTC (float): Returned UT1 minus UTC offset at the requested time (seconds)\n"
    "    ut1Rate (float): Returned UT1 rate of change versus UTC at the requested time "
    "(msec/day)\n"
    "    polarX (float): Returned polar wander (X direction) at the requested time "
    "(arc-seconds)\n"
    "    polarY (float): Returned polar wander (Y direction) at the requested time "
    "(arc-seconds)";
// Takes no arguments and returns the library's status as an int.
constexpr char doc_TConRemoveAll[] =
    "TConRemoveAll\n"
    "Removes all the timing constants records in memory\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    int: 0 if all timing constants records were successfully removed from memory, "
    "non-0 if there is an error";
// Each DTG output's width equals its format's length. Here "YYYY/DDD HHMM SS.SSS" counts
// 4+1+3+1+4+1+6 = 20 characters.
constexpr char doc_UTCToDTG20[] =
    "UTCToDTG20\n"
    "Converts an internal time in ds50UTC to a string in DTG20 format. The resulting string "
    "takes the form \"YYYY/DDD HHMM SS.SSS\"\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    dtg20 (str, internal data of a 20-character array): A string to hold the result of "
    "the conversion";
// "YYYYMonDDHHMMSS.SSS" counts 4+3+2+2+2+6 = 19 characters, the width of its text_out.
constexpr char doc_UTCToDTG19[] =
    "UTCToDTG19\n"
    "Converts a time in ds50UTC to a time in DTG19 format. The resulting string takes the "
    "form \"YYYYMonDDHHMMSS.SSS\"\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    dtg19 (str, internal data of a 19-character array): A string to hold the result of "
    "the conversion";
// "YYYY/DDD.DDDDDDDD" counts 4+1+3+1+8 = 17 characters, with the day carried to eight decimal
// places.
constexpr char doc_UTCToDTG17[] =
    "UTCToDTG17\n"
    "Converts a time in ds50UTC to a time in DTG17 format. The resulting string takes the "
    "form \"YYYY/DDD.DDDDDDDD\" format\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    dtg17 (str, internal data of a 17-character array): A string to hold the result of "
    "the conversion";
// "YYDDDHHMMSS.SSS" counts 2+3+2+2+6 = 15 characters and uses a two-digit year.
constexpr char doc_UTCToDTG15[] =
    "UTCToDTG15\n"
    "Converts a time in ds50UTC to a time in DTG15 format. The resulting string takes the "
    "form \"YYDDDHHMMSS.SSS\"\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    dtg15 (str, internal data of a 15-character array): A string to hold the result of "
    "the conversion";
// The input text is 20 characters wide, the length of DTG20, the longest of the four formats. The
// result is returned as the double itself.
constexpr char doc_DTGToUTC[] =
    "DTGToUTC\n"
    "Converts a time in one of the DTG formats to a time in ds50UTC. DTG15, DTG17, DTG19, "
    "and DTG20 formats are accepted, as are their logical subsets; the year may have 2 or 4 "
    "digits. Valid through the year 2049\n"
    "Parameters:\n"
    "    dtg (str, internal data of a 20-character array): The string to convert\n"
    "Returns:\n"
    "    float: The number of days since 1950, UTC";
// UTCToTAI, UTCToUT1 and UTCToET each take one double and return one double. All three read the
// timing constants in memory, which the load and add methods above put there.
constexpr char doc_UTCToTAI[] =
    "UTCToTAI\n"
    "Converts a time in ds50UTC to a time in ds50TAI using timing constants records in "
    "memory\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    float: The number of days since 1950, TAI";
constexpr char doc_UTCToUT1[] =
    "UTCToUT1\n"
    "Converts a time in ds50UTC to a time in ds50UT1 using timing constants records in "
    "memory\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    float: The number of days since 1950, UT1";
// ET here is also Terrestrial Time. Like the other UTC conversions, it takes one double and
// returns one double.
constexpr char doc_UTCToET[] =
    "UTCToET\n"
    "Converts a time in ds50UTC to a time in ds50ET (Ephemeris Time/Terrestrial Time) using "
    "timing constants records in memory\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    float: The number of days since 1950, ET";
// The TAI-based conversions take ds50TAI instead of ds50UTC and use the same records in memory as
// the UTC-based ones.
constexpr char doc_TAIToUTC[] =
    "TAIToUTC\n"
    "Converts a time in ds50TAI to a time in ds50UTC using timing constants records in "
    "memory\n"
    "Parameters:\n"
    "    ds50TAI (float): Days since 1950, TAI to be converted\n"
    "Returns:\n"
    "    float: The number of days since 1950, UTC";
constexpr char doc_TAIToUT1[] =
    "TAIToUT1\n"
    "Converts a time in ds50TAI to a time in ds50UT1 using timing constants records in "
    "memory\n"
    "Parameters:\n"
    "    ds50TAI (float): Days since 1950, TAI to be converted\n"
    "Returns:\n"
    "    float: The number of days since 1950, UT1";
// The year may have two or four digits. The day of year is a double, so its fractional part gives
// the time within the day.
constexpr char doc_YrDaysToUTC[] =
    "YrDaysToUTC\n"
    "Converts a year and a number of days to a time in ds50UTC\n"
    "Parameters:\n"
    "    year (int): Two or four digit years are accepted\n"
    "    dayOfYear (float): The day of year. Partial days can be specified\n"
    "Returns:\n"
    "    float: The number of days since 1950, UTC";
// Two out-parameters, returned in this order: an int32 four-digit year, then a double day of year.
constexpr char doc_UTCToYrDays[] =
    "UTCToYrDays\n"
    "Converts a time in ds50UTC to a year and day of year\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    year (int): A reference to a variable in which to store the 4-digit year\n"
    "    dayOfYear (float): A reference to a variable in which to store the day of year. "
    "Partial days may be returned";
// Five inputs in table order: year, day of year, hour and minute as int32, then seconds as a
// double. Unlike YrDaysToUTC, the day here is a whole number and the year has four digits.
constexpr char doc_TimeComps1ToUTC[] =
    "TimeComps1ToUTC\n"
    "Converts a set of time components (year, day of year, hour, minute, second) to a time in "
    "ds50UTC\n"
    "Parameters:\n"
    "    year (int): Input year (4-digit)\n"
    "    dayOfYear (int): Input day of year\n"
    "    hh (int): Input hour\n"
    "    mm (int): Input minute\n"
    "    sss (float): Input second\n"
    "Returns:\n"
    "    float: The number of days since 1950, UTC";
// The reverse of TimeComps1ToUTC: the same five components come back as out-parameters in the same
// order.
constexpr char doc_UTCToTimeComps1[] =
    "UTCToTimeComps1\n"
    "Converts a time in ds50UTC to its individual components (year, day of year, hour, "
    "minute, second)\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    year (int): A reference to a variable in which to store the 4-digit year\n"
    "    dayOfYear (int): A reference to a variable in which to store the day of year\n"
    "    hh (int): A reference to a variable in which to store the hour\n"
    "    mm (int): A reference to a variable in which to store the minute\n"
    "    sss (float): A reference to a variable in which to store the second";
// Six inputs: year, month (1-12), day of month, hour and minute as int32, then seconds as a
// double.
constexpr char doc_TimeComps2ToUTC[] =
    "TimeComps2ToUTC\n"
    "Converts a set of time components (year, month, day of month, hour, minute, second) to "
    "a time in ds50UTC\n"
    "Parameters:\n"
    "    year (int): Input year (4-digit)\n"
    "    mon (int): Input month (1-12)\n"
    "    dayOfMonth (int): Input day of month\n"
    "    hh (int): Input hour\n"
    "    mm (int): Input minute\n"
    "    sss (float): Input second\n"
    "Returns:\n"
    "    float: The number of days since 1950, UTC";
// The reverse of TimeComps2ToUTC: six out-parameters, five int32 values, then the double seconds
// last.
constexpr char doc_UTCToTimeComps2[] =
    "UTCToTimeComps2\n"
    "Converts a time in ds50UTC to its individual components (year, month, day of month, "
    "hour, minute, second)\n"
    "Parameters:\n"
    "    ds50UTC (float): Days since 1950, UTC to be converted\n"
    "Returns:\n"
    "    year (int): A reference to a variable in which to store the 4-digit year\n"
    "    month (int): A reference to a variable in which to store the month (1-12)\n"
    "    dayOfMonth (int): A reference to a variable in which to store the day of month\n"
    "    hh (int): A reference to a variable in which to store the hour\n"
    "    mm (int): A reference to a variable in which to store the minute\n"
    "    sss (float): A reference to a variable in which to store the second";
// Takes the UT1 time plus an int64 envFk, passed through as the handle that EnvGetFkPtr()
// returned.
constexpr char doc_ThetaGrnwch[] =
    "ThetaGrnwch\n"
    "Computes right ascension of Greenwich at the specified time in ds50UT1. The FK "
    "constants as you currently have them set up in EnvConst.dll are used\n"
    "Parameters:\n"
    "    ds50UT1 (float): Input days since 1950, UT1\n"
    "    envFk (int64): A handle to the FK data, as EnvGetFkPtr() returns it\n"
    "Returns:\n"
    "    float: Right ascension of Greenwich in radians at the specified time";
// The FK4 and FK5 variants take only the UT1 time. The catalogue is fixed by which export is
// called, not by a handle.
constexpr char doc_ThetaGrnwchFK4[] =
    "ThetaGrnwchFK4\n"
    "Computes right ascension of Greenwich at the specified time in ds50UT1 using the "
    "Fourth Fundamental Catalogue (FK4)\n"
    "Parameters:\n"
    "    ds50UT1 (float): Input days since 1950, UT1\n"
    "Returns:\n"
    "    float: Right ascension of Greenwich in radians at the specified time using FK4";
constexpr char doc_ThetaGrnwchFK5[] =
    "ThetaGrnwchFK5\n"
    "Computes right ascension of Greenwich at the specified time in ds50UT1 using the "
    "Fifth Fundamental Catalogue (FK5)\n"
    "Parameters:\n"
    "    ds50UT1 (float): Input days since 1950, UT1\n"
    "Returns:\n"
    "    float: Right ascension of Greenwich in radians at the specified time using FK5";
// Documents the reserved entry. The table routes it to time_conv_fr_to rather than to a library
// export.
constexpr char doc_TimeConvFrTo[] =
    "TimeConvFrTo\n"
    "This function is intended for future use. No information is currently available\n"
    "Parameters:\n"
    "    funcIdx (int): Input function index\n"
    "    frArr (float): Input array\n"
    "Returns:\n"
    "    float: Output array";
// Five out-parameters, as the table lists them: two int32 flags, then three doubles. A flag of 1
// means its time is in minutes since epoch; 0 means days since 1950, UTC.
constexpr char doc_Get6P[] =
    "Get6P\n"
    "Returns prediction control parameters\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    startFrEpoch (int): Indicates whether startTime is expressed in minutes since epoch "
    "(startFrEpoch = 1, startTime in minutes since epoch) or days since 1950, UTC "
    "(startFrEpoch = 0)\n"
    "    stopFrEpoch (int): Indicates whether stopTime is expressed in minutes since epoch "
    "(stopFrEpoch = 1, stopTime in minutes since epoch) or days since 1950, UTC "
    "(stopFrEpoch = 0)\n"
    "    startTime (float): Start time value\n"
    "    stopTime (float): Stop time value\n"
    "    interval (float): Step size (min)";
// Takes the same five values, in the same order, that Get6P returns, and its table entry's result
// kind is nothing.
constexpr char doc_Set6P[] =
    "Set6P\n"
    "Sets prediction control parameters\n"
    "Parameters:\n"
    "    startFrEpoch (int): Indicates whether startTime is expressed in minutes since epoch "
    "(startFrEpoch = 1) or days since 1950, UTC (startFrEpoch = 0)\n"
    "    stopFrEpoch (int): Indicates whether stopTime is expressed in minutes since epoch "
    "(stopFrEpoch = 1) or days since 1950, UTC (stopFrEpoch = 0)\n"
    "    startTime (float): Start time value\n"
    "    stopTime (float): Stop time value\n"
    "    interval (float): Step size (min)\n"
    "Returns:\n"
    "    None";
// Builds the 512-character 6P-card text from the prediction control parameters current at the
// call.
constexpr char doc_Get6PCardLine[] =
    "Get6PCardLine\n"
    "Returns current prediction control parameters in form of a 6P-Card string\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    card6PLine (str, internal data of a 512-character array): The resulting 6P-Card "
    "string";

// Reserved for a future conversion: the library's export is not called.
double time_conv_fr_to(vorn::services::instance<TimeFuncWrapper>*, int32_t, double) {
    // The instance and both arguments are unnamed and unused. The signature matches the table
    // entry's funcIdx int32 and frArr double, and PyErr_SetNone sets NotImplementedError with no
    // value.
    PyErr_SetNone(PyExc_NotImplementedError);
    // Returns 0.0 with NotImplementedError still set; the entry's local<unraisable_result<double>,
    // time_conv_fr_to> receives both.
    return 0.0;
}

}  // namespace

// In slot order: export, result, parameters in native order. TimeConvFrTo is
// reserved for a future conversion and calls nothing.
#define METHODS(M)                                                                        \
    M(TimeFuncInit, status, i64<"apPtr">)                                              \
    M(TimeFuncGetInfo, outputs, text_out<128>)                                         \
    M(TConLoadFile, status, text<"tconFile", 512>)                                     \
    M(TimeFuncLoadFile, status, text<"tconFile", 512>)                                 \
    M(IsTConFileLoaded, value<int32_t>)                                                \
    M(TConSaveFile, status, text<"tConFile", 512>, i32<"saveMode">, i32<"saveForm">)   \
    M(TConAddARec, status, f64<"refDs50UTC">, f64<"leapDs50UTC">, f64<"taiMinusUTC">,  \
      f64<"ut1MinusUTC">, f64<"ut1Rate">, f64<"polarX">, f64<"polarY">)                   \
    M(TConAddOne, status, f64<"refDs50UTC">, f64<"taiMinusUTC">, f64<"ut1MinusUTC">,   \
      f64<"ut1Rate">, f64<"polarX">, f64<"polarY">)                                       \
    M(UTCToTConRec, outputs, f64<"ds50UTC">, out<double>, out<double>, out<double>,    \
      out<double>, out<double>)                                                           \
    M(TConRemoveAll, status)                                                           \
    M(UTCToDTG20, outputs, f64<"ds50UTC">, text_out<20>)                               \
    M(UTCToDTG19, outputs, f64<"ds50UTC">, text_out<19>)                               \
    M(UTCToDTG17, outputs, f64<"ds50UTC">, text_out<17>)                               \
    M(UTCToDTG15, outputs, f64<"ds50UTC">, text_out<15>)                               \
    M(DTGToUTC, value<double>, text<"dtg", 20>)                                        \
    M(UTCToTAI, value<double>, f64<"ds50UTC">)                                         \
    M(UTCToUT1, value<double>, f64<"ds50UTC">)                                         \
    M(UTCToET, value<double>, f64<"ds50UTC">)                                          \
    M(TAIToUTC, value<double>, f64<"ds50TAI">)                                         \
    M(TAIToUT1, value<double>, f64<"ds50TAI">)                                         \
    M(YrDaysToUTC, value<double>, i32<"year">, f64<"dayOfYear">)                       \
    M(UTCToYrDays, outputs, f64<"ds50UTC">, out<int32_t>, out<double>)                 \
    M(TimeComps1ToUTC, value<double>, i32<"year">, i32<"dayOfYear">, i32<"hh">,        \
      i32<"mm">, f64<"sss">)                                                              \
    M(UTCToTimeComps1, outputs, f64<"ds50UTC">, out<int32_t>, out<int32_t>,            \
      out<int32_t>, out<int32_t>, out<double>)                                            \
    M(TimeComps2ToUTC, value<double>, i32<"year">, i32<"mon">, i32<"dayOfMonth">,      \
      i32<"hh">, i32<"mm">, f64<"sss">)                                                   \
    M(UTCToTimeComps2, outputs, f64<"ds50UTC">, out<int32_t>, out<int32_t>,            \
      out<int32_t>, out<int32_t>, out<int32_t>, out<double>)                              \
    M(ThetaGrnwch, value<double>, f64<"ds50UT1">, i64<"envFk">)                        \
    M(ThetaGrnwchFK4, value<double>, f64<"ds50UT1">)                                   \
    M(ThetaGrnwchFK5, value<double>, f64<"ds50UT1">)                                   \
    M(TimeConvFrTo, local<unraisable_result<double>, time_conv_fr_to>, i32<"funcIdx">, \
      f64<"frArr">)                                                                       \
    M(Get6P, outputs, out<int32_t>, out<int32_t>, out<double>, out<double>, out<double>) \
    M(Set6P, nothing, i32<"startFrEpoch">, i32<"stopFrEpoch">, f64<"startTime">,       \
      f64<"stopTime">, f64<"interval">)                                                   \
    M(Get6PCardLine, outputs, text_out<512>)

// Expands METHODS for this descriptor. The entries are in slot order, so TimeConvFrTo keeps its
// slot even though it calls no export, and moving any entry shifts the TimeFuncWrapper slot that
// every later method calls.
VORN_SERVICE(_clock_service, METHODS)
