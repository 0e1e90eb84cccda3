// Observation records: BaseOb, the layout every observation type shares, and
// the factory that builds the record of an observation type from the fields
// the native observation library returns.
//
// Other extension modules read and write a record's fields directly (the
// observation service hands them to the native library in this order), call
// its two slots through the method table, and import the factory from
// `vorn.data.obs.__pyx_capi__`:
//
//   #include "vorn/data/obs.hpp"
//   BaseOb_table* obs_table;
//   PyTypeObject* base_ob = vorn::import_class<BaseOb>(obs_table);
//   auto create = vorn::import_function(CreateObservationFromFields_entry);
//
// The type classes ObType0 ... ObTypeO add no field and share BaseOb's table
// and layout: import them by their tags (ObType0_class, ...).
#pragma once
#include <Python.h>
#include <cstdint>
#include "vexlib/vector3.hpp"
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/keys/sighting_tag.hpp"
#include "vorn/runtime/entry_points.hpp"

struct BaseOb_table;

// Object fields hold a reference each and are never null: None where the
// record holds nothing. `pos` is None when a constructor was given None;
// `sighting_tag`, `vel` and `ext_arr` are None only after the garbage
// collector cleared the record in a reference cycle. Text fields hold a str
// (normally one character) or None, set from Python. Test an object field's
// type before reading it as its class or calling its slots.
struct BaseOb {
    PyObject_HEAD
    BaseOb_table* __pyx_vtab;
    PyObject* sighting_tag;             // ObsKey: the observation's native key
    PyObject* security_classification;  // str or None
    int32_t sat_number;
    int32_t sen_number;
    double time_utc;                    // days since 1950 UTC
    double el;                          // elevation (deg); declination for types 5 and 9
    double az;                          // azimuth (deg); right ascension for types 5 and 9
    double rng;                         // range (km)
    double rng_rate;                    // range rate (km/s)
    double el_rate;                     // elevation rate (deg/s)
    double az_rate;                     // azimuth rate (deg/s)
    double rng_accel;                   // range acceleration (km/s^2)
    PyObject* obs_type;                 // str or None
    int32_t track_indicator;            // 3 start, 4 in, 5 end of track
    int32_t astat;                      // association status
    int32_t site_tag;                   // satellite number as the site reported it
    int32_t spadoc_tag;                 // tag number of the outside cataloguing system
    PyObject* pos;                      // Vector3 or None: position XYZ (km)
    PyObject* vel;                      // Vector3: velocity XYZ (km/s)
    PyObject* ext_arr;                  // DoubleDataBuffer128: reserved by the native library
};

// Plain native slots: no dispatch flag, never overridden by a Python subclass.
struct BaseOb_table {
    // Stores the shared fields; each character code becomes the 1-character
    // string of that code (a negative code raises ValueError: the fields
    // stored before it keep their new values). None, or null with an error.
    PyObject* (*_set_base_data)(BaseOb* self, char security_classification, int32_t sat_number,
                                int32_t sen_number, double time_utc, char obs_type,
                                int32_t track_indicator, int32_t astat, int32_t site_tag,
                                int32_t spadoc_tag);
    // Shares `key` (not copied, not type-tested) as the record's sighting_tag.
    // Returns None; cannot fail.
    PyObject* (*set_sighting_tag)(BaseOb* self, ObsKey* key);
};
VORN_TABLE_SLOTS(BaseOb_table, VORN_SLOT(BaseOb_table, _set_base_data),
                 VORN_SLOT(BaseOb_table, set_sighting_tag))
VORN_CLASS(BaseOb, "vorn.data.obs", "BaseOb", BaseOb_table)
#define VORN_OB_TYPE_CLASS(T) \
    VORN_CLASS_TAGGED(ObType##T##_class, BaseOb, "vorn.data.obs", "ObType" #T, BaseOb_table)
VORN_OB_TYPE_CLASS(0)
VORN_OB_TYPE_CLASS(1)
VORN_OB_TYPE_CLASS(2)
VORN_OB_TYPE_CLASS(3)
VORN_OB_TYPE_CLASS(4)
VORN_OB_TYPE_CLASS(5)
VORN_OB_TYPE_CLASS(6)
VORN_OB_TYPE_CLASS(8)
VORN_OB_TYPE_CLASS(9)
VORN_OB_TYPE_CLASS(V)
VORN_OB_TYPE_CLASS(P)
VORN_OB_TYPE_CLASS(16)
VORN_OB_TYPE_CLASS(M)
VORN_OB_TYPE_CLASS(O)
#undef VORN_OB_TYPE_CLASS

// The record of the observation type `obs_type` ("0"-"9", "M") built from
// the native fields, holding `key` as its sighting_tag. Fields the type does
// not take are not read; `vel` and `ext_arr` never are (the record makes its
// own). A new reference, or null with an exception set (an unsupported type:
// Exception "VORN: Observation Type: <code> is not supported").
using CreateObservationFromFields_t = BaseOb* (*)(
    ObsKey* key, char security_classification, int32_t sat_number, int32_t sen_number,
    double time_utc, double el_or_dec, double az_or_ra, double rng, double rng_rate,
    double el_rate, double az_rate, double rng_accel, char obs_type, int32_t track_indicator,
    int32_t astat, int32_t site_tag, int32_t spadoc_tag, Vector3* pos, Vector3* vel,
    DoubleDataBuffer128* ext_arr);

inline constexpr vorn::entry_point<CreateObservationFromFields_t> CreateObservationFromFields_entry{
    "vorn.data.obs", "CreateObservationFromFields",
    "BaseOb *(ObsKey *, char, int32_t, int32_t, double, double, double, double, double, "
    "double, double, double, char, int32_t, int32_t, int32_t, int32_t, Vector3 *, Vector3 *, "
    "DoubleDataBuffer128 *)"};
