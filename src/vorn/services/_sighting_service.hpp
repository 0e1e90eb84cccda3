// _ObsService: the service over Obs.dll, the observation library (observations
// loaded from files and cards, added, read, updated, listed, saved and
// removed by their 64-bit keys). Slot N (from 3) calls ObsWrapper slot N.
#pragma once
#include <cstdint>
#include "vexlib/vector3.hpp"
#include "vorn/data/keys/sighting_tag.hpp"
#include "vorn/data/obs.hpp"
#include "vorn/runtime/service.hpp"
#include "vorn/wrappers/obs_wrapper.hpp"

// Hand-laid table of the service over the observation library; every slot pointer is filled in by
// code elsewhere.
struct _ObsService_table;
// The instance layout that the table's slots read: the object header, then the table pointer, then
// the binding that every slot reaches the library through.
struct _ObsService {
    PyObject_HEAD
    _ObsService_table* __pyx_vtab;
    // The one object member; each slot passes its arguments on to this wrapper.
    ObsWrapper* _obs_wrapper;
};

// Every slot takes the dispatch flag last (0: a Python subclass's override
// runs). Status results are -1 when the body failed before the native call.
struct _ObsService_table : vorn::service_table<_ObsService> {
    using C = _ObsService;
    // Slot 3, the init export: apPtr is the root library's handle, and the status is the library's
    // own (0 when initialised).
    int32_t (*ObsInit)(C*, int64_t apPtr, int);
    PyObject* (*ObsGetInfo)(C*, int);
    PyObject* (*ObsSetTTYYear)(C*, int32_t ttyYear, int);
    int32_t (*ObsLoadFile)(C*, PyObject* obsFile, int);
    // saveMode and saveForm reach the library as given; nothing here checks their values.
    int32_t (*ObsSaveFile)(C*, PyObject* obsFile, int32_t saveMode, int32_t saveForm, int);
    PyObject* (*ObsRemove)(C*, ObsKey* obsKey, int);
    int32_t (*ObsRemoveAll)(C*, int);
    int32_t (*ObsGetCount)(C*, int);
    PyObject* (*ObsGetLoaded)(C*, int32_t order, int);
    int32_t (*ObsLoadCard)(C*, PyObject* card, int);
    PyObject* (*ObsAddFrB3Card)(C*, PyObject* card, int);
    // Adds an observation from the fields of a base_ob record rather than from a card.
    PyObject* (*ObsAddFrFields)(C*, BaseOb* base_ob, int);
    PyObject* (*ObsGetAllFields)(C*, ObsKey* obsKey, int);
    PyObject* (*ObsUpdateFrFields)(C*, BaseOb* base_ob, int);
    PyObject* (*ObsGetField)(C*, ObsKey* obsKey, int32_t xf_Obs, int);
    PyObject* (*ObsSetField)(C*, ObsKey* obsKey, int32_t xf_Obs, PyObject* strValue, int);
    PyObject* (*ObsGetB3Card)(C*, ObsKey* obsKey, int);
    PyObject* (*ObsGetTTYCard)(C*, ObsKey* obsKey, int);
    // The fields go in card order, from security class to the SPADOC tag; pos is a Vector3
    // instance.
    PyObject* (*ObsFieldsToB3Card)(C*, char secClass, int32_t satNum, int32_t senNum,
                                   double obsTimeDs50UTC, double elOrDec, double azOrRA,
                                   double range, double rangeRate, double elRate, double azRate,
                                   double rangeAccel, char obsType, int32_t trackInd,
                                   int32_t ASTAT, int32_t siteTag, int32_t spadocTag,
                                   Vector3* pos, int);
    PyObject* (*ObsFieldsToTTYCard)(C*, char secClass, int32_t satNum, int32_t senNum,
                                    double obsTimeDs50UTC, double elOrDec, double azOrRA,
                                    double range, double rangeRate, double elRate,
                                    double azRate, double rangeAccel, char obsType, Vector3* pos,
                                    int);
    // The one slot that gives a raw 64-bit key: it is built from satellite number, sensor number
    // and time, with no observation loaded.
    int64_t (*ObsFieldsToObsKey)(C*, int32_t satNum, int32_t senNum, double obsTimeDs50UTC, int);
    PyObject* (*ObsB3Parse)(C*, PyObject* b3ObsCard, int);
    // Slots 23 to 27 are the group forms of load, save, remove, count and list, restricted to the
    // group gid.
    int32_t (*ObsLoadFileGID)(C*, PyObject* obsFile, int32_t gid, int);
    int32_t (*ObsSaveFileGID)(C*, PyObject* obsFile, int32_t gid, int32_t saveMode,
                              int32_t saveForm, int);
    int32_t (*ObsRemoveGID)(C*, int32_t gid, int);
    int32_t (*ObsGetCountGID)(C*, int32_t gid, int);
    PyObject* (*ObsGetLoadedGID)(C*, int32_t gid, int32_t order, int);
    // ObsTypeCToI and ObsTypeIToC convert the observation type between its character and its
    // integer form.
    int32_t (*ObsTypeCToI)(C*, PyObject* obsTypeChar, int);
    PyObject* (*ObsTypeIToC)(C*, int32_t obsTypeInt, int);
};
