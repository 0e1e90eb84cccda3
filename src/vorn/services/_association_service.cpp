// _RotasService: the service over Rotas.dll, the observation-association
// library (control parameters and their cards and files, association
// multipliers, the retag file, association checks and residuals of loaded
// observations against loaded satellites). Slot N (from 3) calls RotasWrapper
// slot N.
#include <cstdint>
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/sighting_tag.hpp"
#include "vorn/data/keys/sighting_tag_array.hpp"
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/data/pos_vel_llh.hpp"
#include "vorn/data/rotas/association_multiplier_array.hpp"
#include "vorn/services/service_args.hpp"
#include "vorn/wrappers/rotas_wrapper.hpp"

// The classes the methods take and return, as the module imports them.
namespace rotas {
// Each pointer stays null until import_classes stores the imported class in it. The aliases below
// take the pointer's address rather than its value, so they read the class when a call is made,
// not the null the pointer starts as.
inline PyTypeObject* Buffer100_Type = nullptr;
inline PyTypeObject* Buffer128_Type = nullptr;
inline PyTypeObject* SatKey_Type = nullptr;
inline PyTypeObject* ObsKey_Type = nullptr;
inline PyTypeObject* ObsKeyList_Type = nullptr;
inline PyTypeObject* PosVelLLH_Type = nullptr;
inline PyTypeObject* Multipliers_Type = nullptr;
// ThreeObsKeys_Type is the class of the three keys that RotasComputeTrackResiduals returns.
// TwoObsKeyArray is only checked by the import and gets no pointer here.
inline PyTypeObject* ThreeObsKeys_Type = nullptr;

// SatKey and ObsKey arguments are bound to their class slots and native key types here. An entry
// such as sat_key<"satKey"> then only names the argument.
template <vorn::fixed_string N> using sat_key = vorn::services::key<N, &SatKey_Type, SatKey>;
template <vorn::fixed_string N> using obs_key = vorn::services::key<N, &ObsKey_Type, ObsKey>;
// reserved is the DoubleDataBuffer128 argument extArr of RotasSetPAll. new_reserved, below, is the
// DoubleDataBuffer128 record that RotasGetPAll yields as its sixteenth output.
template <vorn::fixed_string N>
using reserved = vorn::services::data<N, &Buffer128_Type, DoubleDataBuffer128>;
// multipliers is the AssociationMultiplierArray argument of RotasSetAssocMultipliers.
// new_multipliers, below, is the array record that RotasGetAssocMultipliers yields.
template <vorn::fixed_string N>
using multipliers = vorn::services::data<N, &Multipliers_Type, AssociationMultiplierArray>;
// The key list of a track whose start and length are native parameters 1 and 2.
template <vorn::fixed_string N> using track = vorn::services::key_window<N, &ObsKeyList_Type, 1, 2>;
using new_reserved = vorn::services::new_record<&Buffer128_Type, DoubleDataBuffer128>;
using new_multipliers = vorn::services::new_record<&Multipliers_Type, AssociationMultiplierArray>;
using new_residuals = vorn::services::new_record<&Buffer100_Type, DoubleDataBuffer100>;
using new_state = vorn::services::new_record<&PosVelLLH_Type, PosVelLLH>;
using new_track_keys = vorn::services::new_record<&ThreeObsKeys_Type, ThreeObsKeyArray>;
}  // namespace rotas

namespace {

using namespace rotas;
namespace classes = vorn::services::classes;

// The classes the methods take and return, and those only checked, in the
// package's order.
int import_classes() {
    // import_double_buffers fills six class pointers. This service keeps only the first two: index
    // 0 for DoubleDataBuffer100 (residuals) and index 1 for DoubleDataBuffer128 (the reserved
    // array).
    PyTypeObject* buffers[6];
    // On failure this returns -1 before either slot is written, so Buffer100_Type and
    // Buffer128_Type stay null.
    if (!import_double_buffers(buffers)) return -1;
    Buffer100_Type = buffers[0];
    Buffer128_Type = buffers[1];
    // Passed as the middle field of each entry that also receives a slot pointer. The _AstroKey
    // and TwoObsKeyArray entries give only an id and receive no pointer.
    const bool table = true;
    // The entries follow the package's order. The boolean result is mapped to 0 on success and -1
    // on failure, and the descriptor's import_classes passes that value on unchanged.
    return vorn::import_classes({{vorn::id_of<_AstroKey>},
                                 {vorn::id_of<SatKey>, table, &SatKey_Type},
                                 {vorn::id_of<ObsKey>, table, &ObsKey_Type},
                                 {vorn::id_of<ObsKeyList>, table, &ObsKeyList_Type},
                                 {vorn::id_of<PosVelLLH>, table, &PosVelLLH_Type},
                                 {vorn::id_of<AssociationMultiplierArray>, table,
                                  &Multipliers_Type},
                                 {vorn::id_of<ThreeObsKeyArray>, table, &ThreeObsKeys_Type},
                                 {vorn::id_of<TwoObsKeyArray>}})
               ? 0
               : -1;
}

// Descriptor for VORN_SERVICE. It binds RotasWrapper, names the service _RotasService and the
// member _rotas_wrapper. Unlike the TimeFunc descriptor, it also lists needed service classes and
// supplies import_classes for the data classes its methods use.
struct _association_service {
    using binding = RotasWrapper;
    static constexpr const char* name = "_RotasService";
    static constexpr const char* member = "_rotas_wrapper";
    static constexpr int32_t checksum = 0x3f34459;
    // Thirteen service classes, from EnvConstService through ObsOpsService, in the written order.
    // A new service dependency of Rotas goes into this array.
    static constexpr vorn::services::python_class needs[] = {
        classes::EnvConstService, classes::TimeFuncService, classes::AstroFuncService,
        classes::TleService,      classes::SpVecService,    classes::VcmService,
        classes::ExtEphemService, classes::Sgp4PropService, classes::SpPropService,
        classes::SensorService,   classes::SatStateService, classes::ObsService,
        classes::ObsOpsService};
    // Qualified with :: because, inside the struct, the plain name finds this static member itself
    // and would recurse. The unnamed namespace's implicit using-directive lets ::import_classes
    // reach the function above.
    static int import_classes() { return ::import_classes(); }
};

// ---- docstrings -------------------------------------------------------------------

constexpr char doc_RotasInit[] =
    "RotasInit\n"
    "Initializes Rotas.dll for use in the program\n"
    "Parameters:\n"
    "    apPtr (int64): The handle that was returned from DllMainInit()\n"
    "Returns:\n"
    "    int: 0 if Rotas.dll is initialized successfully, non-0 if there is an error";
// The 128-character info text is the table entry's only parameter, and it is an output. That is
// why the docstring lists no parameters and returns only the string.
constexpr char doc_RotasGetInfo[] =
    "RotasGetInfo\n"
    "Returns information about the current version of Rotas.dll. The information is placed "
    "in the string\nparameter you pass in\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    infoStr (str, internal data of a 128-character array): A string to hold the "
    "information about Rotas.dll";
// RotasLoadFile and RotasLoadCard each take a single 512-character text and return the library's
// status as an int.
constexpr char doc_RotasLoadFile[] =
    "RotasLoadFile\n"
    "Loads Rotas-related parameters from an input text file\n"
    "Parameters:\n"
    "    rotasInputFile (str, internal data of a 512-character array): The name of the file "
    "containing Rotas-related parameters\n"
    "Returns:\n"
    "    int: 0 if the input file is read successfully, non-0 if there is an error";
constexpr char doc_RotasLoadCard[] =
    "RotasLoadCard\n"
    "Loads a single Rotas-typed card\n"
    "Parameters:\n"
    "    card (str, internal data of a 512-character array): Any Rotas input card\n"
    "Returns:\n"
    "    int: 0 if the input card is read successfully, non-0 if there is an error";
// The three parameters follow the table entry's native order: the 512-character file name, then
// saveMode and saveForm as 32-bit integers.
constexpr char doc_RotasSaveFile[] =
    "RotasSaveFile\n"
    "Saves the current Rotas settings to a file\n"
    "Parameters:\n"
    "    rotasFile (str, internal data of a 512-character array): The name of the file in "
    "which to save the settings\n"
    "    saveMode (int): Specifies whether to create a new file or append to an existing one "
    "(0 = create, 1 = append)\n"
    "    saveForm (int): Specifies the mode in which to save the file (0 = text format, 1 = not "
    "yet implemented, reserved for future)\n"
    "Returns:\n"
    "    int: 0 if the data is successfully saved to the file, non-0 if there is an error";
// No arguments are taken. The P-card text is rebuilt from whatever settings are current when the
// method is called.
constexpr char doc_RotasGetPCard[] =
    "RotasGetPCard\n"
    "Builds and returns the Rotas P-card from the current Rotas settings\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    rotasPCard (str, internal data of a 512-character array): The resulting Rotas P-card";
// The sixteen outputs match the table entry's out-parameters one for one: a 5-character mode text,
// four doubles, ten 32-bit integers, then the DoubleDataBuffer128 from new_reserved.
constexpr char doc_RotasGetPAll[] =
    "RotasGetPAll\n"
    "Retrieves all Rotas control parameters with a single function call\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    tuple of 16:\n"
    "    rotasMode (str, internal data of a 5-character array): Rotas processing mode: \"TAG\" "
    "verifies the observations' tags, \"FTAG\" forces association against all input element "
    "sets, \"ALLEL\" finds the best number of associated element sets (default \"TAG\")\n"
    "    grossBeta (float): Gross beta threshold, degrees (default 2.0)\n"
    "    betaLimit (float): ASTAT 0 beta limit, degrees (default 0.05)\n"
    "    deltaTLimit (float): ASTAT 0 delta-t limit, minutes (default 0.05)\n"
    "    deltaHLimit (float): ASTAT 0 delta-height limit, km (default 10)\n"
    "    astat2Mult (int): ASTAT 2 multiplier (default 4)\n"
    "    prtFlag (int): Residual print flag: 1 = print all, 2 = print ASTAT 0/1, 3 = print no "
    "residuals, 4 = print ASTAT 0/1/2\n"
    "    retagFlag (int): 0 = do not retag, 1 = retag ASTAT 0/1 to B3, 2 = retag ASTAT 0/1 to "
    "TTY, 3 = retag ASTAT 0/1/2 to B3 (default 0)\n"
    "    ltcFlag (int): Light-time correction of type 5 observations: 0 = none, 1 = applied "
    "analytically, 2 = applied exactly\n"
    "    maxNumAssoc (int): Maximum number of associations per observation (ALLEL mode only)\n"
    "    debiasFlag (int): 0 = no debias, 1 = debias the observation with its sensor's bias "
    "data\n"
    "    diagMode (int): Diagnostic print flag\n"
    "    covPrtFlag (int): 1 = propagate covariance and compute the covariance matrix (a "
    "covariance matrix must be available)\n"
    "    isTrackMode (int): 1 = track processing: each track is treated as a single entity\n"
    "    remRetagObs (int): Retagged observations are removed from further association\n"
    "    extArr (DoubleDataBuffer128): Reserved for future use";
// Takes the same sixteen values, in the same order, that RotasGetPAll returns. Here extArr is an
// argument bound through reserved rather than a new record, and the result kind is nothing.
constexpr char doc_RotasSetPAll[] =
    "RotasSetPAll\n"
    "Sets all Rotas control parameters with a single function call\n"
    "Parameters:\n"
    "    rotasMode (str, internal data of a 5-character array): Rotas processing mode (\"TAG\", "
    "\"FTAG\" or \"ALLEL\")\n"
    "    grossBeta (float): Gross beta threshold, degrees\n"
    "    betaLimit (float): ASTAT 0 beta limit, degrees\n"
    "    deltaTLimit (float): ASTAT 0 delta-t limit, minutes\n"
    "    deltaHLimit (float): ASTAT 0 delta-height limit, km\n"
    "    astat2Mult (int): ASTAT 2 multiplier\n"
    "    prtFlag (int): Residual print flag (1 to 4)\n"
    "    retagFlag (int): Retag flag (0 to 3)\n"
    "    ltcFlag (int): Light-time correction of type 5 observations (0 to 2)\n"
    "    maxNumAssoc (int): Maximum number of associations per observation (ALLEL mode only)\n"
    "    debiasFlag (int): Debias flag (0 or 1)\n"
    "    diagMode (int): Diagnostic print flag\n"
    "    covPrtFlag (int): Covariance flag\n"
    "    isTrackMode (int): Track processing flag\n"
    "    remRetagObs (int): Remove retagged observations from further association\n"
    "    extArr (DoubleDataBuffer128): Reserved for future use\n"
    "Returns:\n"
    "    None";
// xf_RP selects the field. The value comes back as 512-character text whatever the parameter's
// type; that text is the entry's one out-parameter.
constexpr char doc_RotasGetPField[] =
    "RotasGetPField\n"
    "Retrieves the value of a single Rotas control parameter (P-card field)\n"
    "Parameters:\n"
    "    xf_RP (int): Predefined number specifying which parameter to retrieve\n"
    "Returns:\n"
    "    valueStr (str, internal data of a 512-character array): The value of the parameter";
// The value is passed as text even for numeric fields. Its table entry's result kind is nothing,
// so no status or value is handed back.
constexpr char doc_RotasSetPField[] =
    "RotasSetPField\n"
    "Sets the value of a single Rotas control parameter (P-card field)\n"
    "Parameters:\n"
    "    xf_RP (int): Predefined number specifying which parameter to set\n"
    "    valueStr (str, internal data of a 512-character array): The new value of the "
    "parameter, expressed as a string\n"
    "Returns:\n"
    "    None";
// The table entry's only parameter is new_multipliers, so the call takes no argument and yields a
// new AssociationMultiplierArray.
constexpr char doc_RotasGetAssocMultipliers[] =
    "RotasGetAssocMultipliers\n"
    "Retrieves the ASTAT 1 association multipliers\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    assocMultp (AssociationMultiplierArray): The twelve association multipliers";
// Takes an AssociationMultiplierArray of the same class that RotasGetAssocMultipliers yields,
// bound through multipliers.
constexpr char doc_RotasSetAssocMultipliers[] =
    "RotasSetAssocMultipliers\n"
    "Sets the ASTAT 1 association multipliers\n"
    "Parameters:\n"
    "    assocMultp (AssociationMultiplierArray): The twelve association multipliers\n"
    "Returns:\n"
    "    None";
// The table reads the int32 result as the value itself (value<int32_t>), so the 0 or 1 is returned
// directly.
constexpr char doc_RotasHasASTAT[] =
    "RotasHasASTAT\n"
    "Determines whether an observation/satellite pair can have an association\n"
    "Parameters:\n"
    "    satKey (SatKey): The satellite's key\n"
    "    obsKey (ObsKey): The observation's key\n"
    "Returns:\n"
    "    int: 0 = the pair does not have an association, 1 = it has one";
// Three new records follow the two keys in native order: the DoubleDataBuffer100 residuals, then
// two PosVelLLH states, the satellite's before the observation's. The entry's result kind,
// recorded, matches the docstring's last line about a non-zero status being recorded on the keys.
constexpr char doc_RotasComputeObsResiduals[] =
    "RotasComputeObsResiduals\n"
    "Computes the residuals of one observation against one satellite\n"
    "Parameters:\n"
    "    satKey (SatKey): The satellite's key\n"
    "    obsKey (ObsKey): The observation's key\n"
    "Returns:\n"
    "    tuple of 3:\n"
    "    residualArr (DoubleDataBuffer100): The resulting observation residuals\n"
    "    satElts (PosVelLLH): The satellite's ECI/TEME-of-date position and velocity, then "
    "its latitude, longitude and height\n"
    "    obElts (PosVelLLH): The observation's state, laid out as satElts\n"
    "A non-zero status of the library is recorded on both keys, the satellite's first";
// The track is a window of obsKeys: trackLength keys starting at trackStartIdx. For example, with
// ten keys, start 3 and length 4 covers indices 3 to 6. The track alias ties the list to native
// parameters 1 and 2, which are exactly trackStartIdx and trackLength in this entry.
constexpr char doc_RotasComputeTrackResiduals[] =
    "RotasComputeTrackResiduals\n"
    "Computes the residuals of a track of observations against one satellite, the track "
    "being treated as a single entity\n"
    "Parameters:\n"
    "    obsKeys (ObsKeyList): The observations' keys, sorted in ascending order of sensor, "
    "satellite number, observation type, time and elevation\n"
    "    trackStartIdx (int): The index in obsKeys of the track's first observation\n"
    "    trackLength (int): The number of observations in the track; the track must lie "
    "inside obsKeys\n"
    "    satKey (SatKey): The satellite's key\n"
    "Returns:\n"
    "    tuple of 5:\n"
    "    residualArr (DoubleDataBuffer100): The resulting observation residuals\n"
    "    trackObsKeys (ThreeObsKeyArray): The keys of the three observations chosen to "
    "represent the track\n"
    "    b3ObsCard (str, internal data of a 512-character array): The B3 card that represents "
    "the whole track\n"
    "    satElts (PosVelLLH): The satellite's ECI/TEME-of-date position and velocity, then "
    "its latitude, longitude and height\n"
    "    obElts (PosVelLLH): The observation's state, laid out as satElts";
// Getter of the 512-character retag file name. RotasSetRetagObsFile below sets the same name.
constexpr char doc_RotasGetRetagObsFile[] =
    "RotasGetRetagObsFile\n"
    "Retrieves the name of the retag observation file\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    retagObsFile (str, internal data of a 512-character array): The name of the retag "
    "observation file";
// Takes the 512-character file name; the result kind is nothing.
constexpr char doc_RotasSetRetagObsFile[] =
    "RotasSetRetagObsFile\n"
    "Sets the name of the retag observation file\n"
    "Parameters:\n"
    "    retagObsFile (str, internal data of a 512-character array): The name of the retag "
    "observation file\n"
    "Returns:\n"
    "    None";

}  // namespace

// In slot order: export, result, parameters in native order.
#define METHODS(M)                                                                           \
    M(RotasInit, status, i64<"apPtr">)                                                       \
    M(RotasGetInfo, outputs, text_out<128>)                                                  \
    M(RotasLoadFile, status, text<"rotasInputFile", 512>)                                    \
    M(RotasLoadCard, status, text<"card", 512>)                                              \
    M(RotasSaveFile, status, text<"rotasFile", 512>, i32<"saveMode">, i32<"saveForm">)       \
    M(RotasGetPCard, outputs, text_out<512>)                                                 \
    M(RotasGetPAll, outputs, text_out<5>, out<double>, out<double>, out<double>,             \
      out<double>, out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>,     \
      out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>, rotas::new_reserved) \
    M(RotasSetPAll, nothing, text<"rotasMode", 5>, f64<"grossBeta">, f64<"betaLimit">,       \
      f64<"deltaTLimit">, f64<"deltaHLimit">, i32<"astat2Mult">, i32<"prtFlag">,             \
      i32<"retagFlag">, i32<"ltcFlag">, i32<"maxNumAssoc">, i32<"debiasFlag">,               \
      i32<"diagMode">, i32<"covPrtFlag">, i32<"isTrackMode">, i32<"remRetagObs">,            \
      rotas::reserved<"extArr">)                                                             \
    M(RotasGetPField, status_unread<outputs>, i32<"xf_RP">, text_out<512>)                   \
    M(RotasSetPField, status_unread<nothing>, i32<"xf_RP">, text<"valueStr", 512>)           \
    M(RotasGetAssocMultipliers, outputs, rotas::new_multipliers)                             \
    M(RotasSetAssocMultipliers, nothing, rotas::multipliers<"assocMultp">)                   \
    M(RotasHasASTAT, value<int32_t>, rotas::sat_key<"satKey">, rotas::obs_key<"obsKey">)     \
    M(RotasComputeObsResiduals, recorded, rotas::sat_key<"satKey">,                          \
      rotas::obs_key<"obsKey">, rotas::new_residuals, rotas::new_state, rotas::new_state)    \
    M(RotasComputeTrackResiduals, status_unread<outputs>, rotas::track<"obsKeys">,           \
      i32<"trackStartIdx">, i32<"trackLength">, rotas::sat_key<"satKey">,                    \
      rotas::new_residuals, rotas::new_track_keys, text_out<512>, rotas::new_state,          \
      rotas::new_state)                                                                      \
    M(RotasGetRetagObsFile, outputs, text_out<512>)                                          \
    M(RotasSetRetagObsFile, nothing, text<"retagObsFile", 512>)

// Expands METHODS with the descriptor. The entries are in slot order, so inserting or moving one
// shifts the slot of every later method and with it the RotasWrapper slot that method calls.
VORN_SERVICE(_association_service, METHODS)
