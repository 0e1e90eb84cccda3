// _RotasService: the service over Rotas.dll, the observation-association
// library (control parameters and their cards and files, association
// multipliers, the retag file, association checks and residuals of loaded
// observations against loaded satellites). Slot N (from 3) calls RotasWrapper
// slot N.
#pragma once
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
// As inline variables, these pointers have one definition shared by every file that includes this
// header. They stay null until the import fills them, and the aliases below hold their addresses
// so they see the filled value.
inline PyTypeObject* Buffer100_Type = nullptr;
inline PyTypeObject* Buffer128_Type = nullptr;
inline PyTypeObject* SatKey_Type = nullptr;
inline PyTypeObject* ObsKey_Type = nullptr;
inline PyTypeObject* ObsKeyList_Type = nullptr;
inline PyTypeObject* PosVelLLH_Type = nullptr;
inline PyTypeObject* Multipliers_Type = nullptr;
inline PyTypeObject* ThreeObsKeys_Type = nullptr;

// Each alias fixes a class slot and a native type through vorn::svc, so a table row only names its
// argument. The track alias below binds the ObsKeyList window to native parameters 1 and 2, the
// start index and length in RotasComputeTrackResiduals.
template <vorn::fixed_string N> using sat_key = vorn::svc::key<N, &SatKey_Type, SatKey>;
template <vorn::fixed_string N> using obs_key = vorn::svc::key<N, &ObsKey_Type, ObsKey>;
// reserved and multipliers are arguments bound to existing classes. The new_ aliases below name
// the records that the getters and the residual calls yield.
template <vorn::fixed_string N>
using reserved = vorn::svc::data<N, &Buffer128_Type, DoubleDataBuffer128>;
template <vorn::fixed_string N>
using multipliers = vorn::svc::data<N, &Multipliers_Type, AssociationMultiplierArray>;
// The key list of a track whose start and length are native parameters 1 and 2.
template <vorn::fixed_string N> using track = vorn::svc::key_window<N, &ObsKeyList_Type, 1, 2>;
using new_reserved = vorn::svc::new_record<&Buffer128_Type, DoubleDataBuffer128>;
using new_multipliers = vorn::svc::new_record<&Multipliers_Type, AssociationMultiplierArray>;
using new_residuals = vorn::svc::new_record<&Buffer100_Type, DoubleDataBuffer100>;
using new_state = vorn::svc::new_record<&PosVelLLH_Type, PosVelLLH>;
using new_track_keys = vorn::svc::new_record<&ThreeObsKeys_Type, ThreeObsKeyArray>;
}  // namespace rotas

// In slot order: export, result, parameters in native order.
#define VORN_ROTAS_METHODS(M, C)                                                               \
    M(C, RotasInit, status, i64<"apPtr">)                                                      \
    M(C, RotasGetInfo, outputs, text_out<128>)                                                 \
    M(C, RotasLoadFile, status, text<"rotasInputFile", 512>)                                   \
    M(C, RotasLoadCard, status, text<"card", 512>)                                             \
    M(C, RotasSaveFile, status, text<"rotasFile", 512>, i32<"saveMode">, i32<"saveForm">)      \
    M(C, RotasGetPCard, outputs, text_out<512>)                                                \
    M(C, RotasGetPAll, outputs, text_out<5>, out<double>, out<double>, out<double>,            \
      out<double>, out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>,       \
      out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>, out<int32_t>, rotas::new_reserved) \
    M(C, RotasSetPAll, nothing, text<"rotasMode", 5>, f64<"grossBeta">, f64<"betaLimit">,      \
      f64<"deltaTLimit">, f64<"deltaHLimit">, i32<"astat2Mult">, i32<"prtFlag">,               \
      i32<"retagFlag">, i32<"ltcFlag">, i32<"maxNumAssoc">, i32<"debiasFlag">,                 \
      i32<"diagMode">, i32<"covPrtFlag">, i32<"isTrackMode">, i32<"remRetagObs">,              \
      rotas::reserved<"extArr">)                                                               \
    M(C, RotasGetPField, outputs, i32<"xf_RP">, text_out<512>)                                 \
    M(C, RotasSetPField, nothing, i32<"xf_RP">, text<"valueStr", 512>)                         \
    M(C, RotasGetAssocMultipliers, outputs, rotas::new_multipliers)                            \
    M(C, RotasSetAssocMultipliers, nothing, rotas::multipliers<"assocMultp">)                  \
    M(C, RotasHasASTAT, value<int32_t>, rotas::sat_key<"satKey">, rotas::obs_key<"obsKey">)    \
    M(C, RotasComputeObsResiduals, recorded, rotas::sat_key<"satKey">,                         \
      rotas::obs_key<"obsKey">, rotas::new_residuals, rotas::new_state, rotas::new_state)      \
    M(C, RotasComputeTrackResiduals, outputs, rotas::track<"obsKeys">, i32<"trackStartIdx">,   \
      i32<"trackLength">, rotas::sat_key<"satKey">, rotas::new_residuals,                      \
      rotas::new_track_keys, text_out<512>, rotas::new_state, rotas::new_state)                \
    M(C, RotasGetRetagObsFile, outputs, text_out<512>)                                         \
    M(C, RotasSetRetagObsFile, nothing, text<"retagObsFile", 512>)

// Declares _RotasService over RotasWrapper with the member _rotas_wrapper. VORN_ROTAS_METHODS
// passes its second argument through as the first of every row, then the export, the result kind
// and the parameters. Its seventeen rows are in slot order, and RotasGetPAll's sixteen
// out-parameters match RotasSetPAll's sixteen inputs.
VORN_DECLARE_SERVICE(_RotasService, RotasWrapper, _rotas_wrapper, VORN_ROTAS_METHODS)
