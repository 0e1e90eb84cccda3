// _EnvConstService: the service over EnvConst.dll, the environment-constant
// library (GEO and FK models in force, their constants, settings files).
// Slot N (from 3) calls EnvConstWrapper slot N.
#include "vorn/services/frame.hpp"
#include "vorn/wrappers/earth_model_wrapper.hpp"

namespace {

// Traits handed to VORN_SERVICE at the end of the file: EnvConstWrapper as the binding, the
// service name, the member name (the same _earth_model_wrapper the header declares) and a fixed
// checksum.
struct _earth_model_service {
    using binding = EnvConstWrapper;
    static constexpr const char* name = "_EnvConstService";
    static constexpr const char* member = "_earth_model_wrapper";
    static constexpr int32_t checksum = 0xbc45686;
};

// Each doc_ array is named for one METHODS row, and all 13 rows have one. Each text follows one
// layout: the export name, a description, then Parameters and Returns sections. Because they live
// in the anonymous namespace they have internal linkage, so other service files can use the same
// names without a clash.
constexpr char doc_EnvInit[] =
    "EnvInit\n"
    "Initializes Environment data - Earth Constants defaulted to WGS-72 and fundamental "
    "catalogue to FK5\n"
    "Parameters:\n"
    "    apPtr (int64): The handle that was returned from DllMainInit()\n"
    "Returns:\n"
    "    int: 0 if EnvConst.dll is initialized successfully, non-0 if there is an error";
// The native call fills a caller buffer, which is the row's text_out<128>, so this doc shows no
// parameters and lists the 128-character buffer under Returns as a string.
constexpr char doc_EnvGetInfo[] =
    "EnvGetInfo\n"
    "Returns information about the current version of EnvConst.dll. The information is "
    "placed in the string\n"
    "parameter you pass in\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    infoStr (str, internal data of a 128-character array): A string to hold the "
    "information about EnvConst.dll";
constexpr char doc_EnvLoadFile[] =
    "EnvLoadFile\n"
    "Reads GEO model and FK model settings from a file\n"
    "Parameters:\n"
    "    envFile (str, internal data of a 512-character array): The name of the input file\n"
    "Returns:\n"
    "    int: 0 if the input file is read successfully, non-0 if there is an error";
// The three parameters, the file name, then saveMode, then saveForm, are in the same order as the
// EnvSaveFile row's text, i32, i32.
constexpr char doc_EnvSaveFile[] =
    "EnvSaveFile\n"
    "Saves the current GEO model and FK model settings to a file\n"
    "Parameters:\n"
    "    envConstFile (str, internal data of a 512-character array): The name of the file in "
    "which to save the settings\n"
    "    saveMode (int): Specifies whether to create a new file or append to an existing one "
    "(0 = create, 1= append)\n"
    "    saveForm (int): Specifies the mode in which to save the file (0 = text format, 1 = not "
    "yet implemented, reserved for future)\n"
    "Returns:\n"
    "    int: 0 if the data is successfully saved to the file, non-0 if there is an error";
constexpr char doc_EnvGetFkIdx[] =
    "EnvGetFkIdx\n"
    "This function returns the current FK setting\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    xf_FkMod (int): The current FK setting, expressed as an integer (4 = FK4, 5 = FK5)";
// The row's result kind is nothing, so the doc returns None; EnvSetGeoIdx and EnvSetGeoStr are the
// only other rows of that kind.
constexpr char doc_EnvSetFkIdx[] =
    "EnvSetFkIdx\n"
    "Changes the FK setting to the specified value\n"
    "Parameters:\n"
    "    xf_FkMod (int): Specify the FK model to use (4 = FK4, 5 = FK5)\n"
    "Returns:\n"
    "    None";
// EnvGetGeoIdx and EnvGetGeoStr report the same GEO setting, one as a number and one as a model
// name.
constexpr char doc_EnvGetGeoIdx[] =
    "EnvGetGeoIdx\n"
    "Returns the current GEO setting\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    xf_GeoMod (int): current GEO setting (84=WGS-84, 72=WGS-72, 96=EGM-96, ...)";
constexpr char doc_EnvSetGeoIdx[] =
    "EnvSetGeoIdx\n"
    "Changes the GEO setting to the specified value (defaulted to WGS-72)\n"
    "Parameters:\n"
    "    xf_GeoMod (int): specify the GEO model to use (84=WGS-84, 72=WGS-72, 96=EGM-96, ...)\n"
    "Returns:\n"
    "    None";
// The name fits a 6-character buffer, matching text_out<6> in the EnvGetGeoStr row and
// text<"geoStr", 6> in EnvSetGeoStr; a name such as WGS-72 fills all six characters.
constexpr char doc_EnvGetGeoStr[] =
    "EnvGetGeoStr\n"
    "Returns string representation of the current earth constants, eg \"WGS-72\", \"EGM-96\"\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    geoStr (str, internal data of a 6-character array): A string to store the name of "
    "the current GEO model";
constexpr char doc_EnvSetGeoStr[] =
    "EnvSetGeoStr\n"
    "Changes the GEO setting to the model specified by a string literal, eg \"WGS-72\", "
    "\"EGM-96\"\n"
    "Parameters:\n"
    "    geoStr (str, internal data of a 6-character array): The GEO model to use, expressed "
    "as a string\n"
    "Returns:\n"
    "    None";
// Unlike the FK constant doc below, this one lists no index values.
constexpr char doc_EnvGetGeoConst[] =
    "EnvGetGeoConst\n"
    "Retrieves the value of one of the constants from the current GEO model\n"
    "Parameters:\n"
    "    xf_GeoCon (int): An index specifying the constant you wish to retrieve\n"
    "Returns:\n"
    "    retVal (float): Value of the requested GEO constant";
constexpr char doc_EnvGetFkConst[] =
    "EnvGetFkConst\n"
    "Retrieves the value of one of the constants from the current FK model\n"
    "Parameters:\n"
    "    xf_FkCon (int): An index specifying the constant you wish to retrieve (1=C1, "
    "2=C1DOT, 3=THGR70)\n"
    "Returns:\n"
    "    retVal (float): Value of the requested FK constant";
// The handle comes back as a 64-bit integer to match the value<int64_t> row, the same width as the
// apPtr handle that EnvInit takes.
constexpr char doc_EnvGetFkPtr[] =
    "EnvGetFkPtr\n"
    "Returns a handle that can be used to access the FK data structure\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    fkPtr (int64): A handle which can be used to access the FK data structure";

}  // namespace

// In slot order: export, result, parameters in native order.
#define METHODS(M)                                                    \
    M(EnvInit, status, i64<"apPtr">)                                                 \
    M(EnvGetInfo, outputs, text_out<128>)                                            \
    M(EnvLoadFile, status, text<"envFile", 512>)                                     \
    M(EnvSaveFile, status, text<"envConstFile", 512>, i32<"saveMode">, i32<"saveForm">) \
    M(EnvGetFkIdx, value<int32_t>)                                                   \
    M(EnvSetFkIdx, nothing, i32<"xf_FkMod">)                                         \
    M(EnvGetGeoIdx, value<int32_t>)                                                  \
    M(EnvSetGeoIdx, nothing, i32<"xf_GeoMod">)                                       \
    M(EnvGetGeoStr, outputs, text_out<6>)                                            \
    M(EnvSetGeoStr, nothing, text<"geoStr", 6>)                                      \
    M(EnvGetGeoConst, value<double>, i32<"xf_GeoCon">)                               \
    M(EnvGetFkConst, value<double>, i32<"xf_FkCon">)                                 \
    M(EnvGetFkPtr, value<int64_t>)

// Builds _EnvConstService from the traits and METHODS. METHODS keeps its rows in slot order, so
// EnvInit, the first row, sits in slot 3 and EnvGetFkPtr, the thirteenth, in slot 15.
VORN_SERVICE(_earth_model_service, METHODS)
