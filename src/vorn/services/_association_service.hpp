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
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/data/rotas/association_multiplier_array.hpp"
#include "vorn/runtime/service.hpp"
#include "vorn/wrappers/rotas_wrapper.hpp"

struct _RotasService_table;
struct _RotasService {
    PyObject_HEAD
    _RotasService_table* __pyx_vtab;
    RotasWrapper* _rotas_wrapper;
};

// Every slot takes the dispatch flag last (0: a Python subclass's override
// runs). Status results are -1 when the body failed before the native call.
struct _RotasService_table : vorn::service_table<_RotasService> {
    using C = _RotasService;
    int32_t (*RotasInit)(C*, int64_t apPtr, int);
    PyObject* (*RotasGetInfo)(C*, int);
    int32_t (*RotasLoadFile)(C*, PyObject* rotasInputFile, int);
    int32_t (*RotasLoadCard)(C*, PyObject* card, int);
    int32_t (*RotasSaveFile)(C*, PyObject* rotasFile, int32_t saveMode, int32_t saveForm, int);
    PyObject* (*RotasGetPCard)(C*, int);
    PyObject* (*RotasGetPAll)(C*, int);
    PyObject* (*RotasSetPAll)(C*, PyObject* rotasMode, double grossBeta, double betaLimit,
                              double deltaTLimit, double deltaHLimit, int32_t astat2Mult,
                              int32_t prtFlag, int32_t retagFlag, int32_t ltcFlag,
                              int32_t maxNumAssoc, int32_t debiasFlag, int32_t diagMode,
                              int32_t covPrtFlag, int32_t isTrackMode, int32_t remRetagObs,
                              DoubleDataBuffer128* extArr, int);
    PyObject* (*RotasGetPField)(C*, int32_t xf_RP, int);
    PyObject* (*RotasSetPField)(C*, int32_t xf_RP, PyObject* valueStr, int);
    PyObject* (*RotasGetAssocMultipliers)(C*, int);
    PyObject* (*RotasSetAssocMultipliers)(C*, AssociationMultiplierArray* assocMultp, int);
    int32_t (*RotasHasASTAT)(C*, SatKey* satKey, ObsKey* obsKey, int);
    PyObject* (*RotasComputeObsResiduals)(C*, SatKey* satKey, ObsKey* obsKey, int);
    PyObject* (*RotasComputeTrackResiduals)(C*, ObsKeyList* obsKeys, int32_t trackStartIdx,
                                            int32_t trackLength, SatKey* satKey, int);
    PyObject* (*RotasGetRetagObsFile)(C*, int);
    PyObject* (*RotasSetRetagObsFile)(C*, PyObject* retagObsFile, int);
};
