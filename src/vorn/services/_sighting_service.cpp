// _ObsService: the service over Obs.dll, the observation library (observations
// loaded from files and cards, added, read, updated, listed, saved and
// removed by their 64-bit keys). Slot N (from 3) calls ObsWrapper slot N.
#include "vexlib/import_all.hpp"
#include "vorn/data/keys/sighting_tag.hpp"
#include "vorn/data/obs.hpp"
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/services/service_args.hpp"
#include "vorn/wrappers/obs_wrapper.hpp"

namespace {

using vorn::ref;
namespace classes = vorn::services::classes;
using Self = vorn::services::instance<ObsWrapper>;
using T = ObsWrapper_table;

// Class objects that import_classes fills; each stays null until then, and every method below
// dereferences them, so none may run before the import succeeds.
PyTypeObject* ObsKey_Type = nullptr;
PyTypeObject* ObsKeyList_Type = nullptr;
PyTypeObject* Vector3_Type = nullptr;
PyTypeObject* Buffer128_Type = nullptr;
PyTypeObject* BaseOb_Type = nullptr;
// Builds the record of an observation's type from the loose fields, the key and the three value
// objects; all_fields returns its result as it is.
CreateObservationFromFields_t create_observation = nullptr;

// ---- the classes and the entry point the methods use ----------------------

int import_classes() {
    // Names the flag in the entries below. The _AstroKey entry has neither the flag nor a place
    // for its type object, so nothing here keeps that type.
    const bool table = true;
    // The imports run left to right and stop at the first failure, returning -1. Type pointers
    // that were filled before the failure keep their values. The ObType classes are imported but
    // not stored.
    if (!vorn::import_classes({{vorn::id_of<_AstroKey>},
                               {vorn::id_of<ObsKey>, table, &ObsKey_Type},
                               {vorn::id_of<ObsKeyList>, table, &ObsKeyList_Type}}) ||
        !(Vector3_Type = vexlib::import_vector_classes()) ||
        !(Buffer128_Type = import_double_buffers()) ||
        !vorn::import_classes({{vorn::id_of<BaseOb>, table, &BaseOb_Type}}) ||
        !vorn::import_classes<ObType0_class, ObType1_class, ObType2_class, ObType3_class,
                              ObType4_class, ObType5_class, ObType6_class, ObType8_class,
                              ObType9_class, ObTypeV_class, ObTypeP_class, ObType16_class,
                              ObTypeM_class, ObTypeO_class>())
        return -1;
    // The entry point is imported last; a null pointer turns into -1, just as a failed class
    // import does.
    create_observation = vorn::import_function(CreateObservationFromFields_entry);
    return create_observation ? 0 : -1;
}

// Traits of the observation service that VORN_SERVICE reads.
struct _sighting_service {
    using binding = ObsWrapper;
    static constexpr const char* name = "_ObsService";
    static constexpr const char* member = "_obs_wrapper";
    static constexpr int32_t checksum = 0x3f258a7;
    // Imported in this order; AstroFuncService is constructed before SensorService.
    static constexpr vorn::services::python_class needs[] = {
        classes::TimeFuncService, classes::EnvConstService, classes::SensorService,
        classes::AstroFuncService};
    // Indices into needs, in the order of construction. Reading 0, 1, 3, 2 gives TimeFuncService,
    // EnvConstService, AstroFuncService and then SensorService; each index appears exactly once.
    static constexpr size_t constructed[] = {0, 1, 3, 2};
    // The :: reaches the free function above. Unqualified, the name would find this member, which
    // would then call itself.
    static int import_classes() { return ::import_classes(); }
};

// ---- helpers of the own work ------------------------------------------------

using lib = vorn::services::held_binding<_sighting_service>;

// Calls the type with no arguments, giving a new reference, or null with an exception set.
PyObject* new_object(PyTypeObject* t) { return PyObject_CallNoArgs(reinterpret_cast<PyObject*>(t)); }

// set_key_and_verify(key) through the key's own table (an override runs).
bool verify_key(PyObject* key, int64_t k) {
    auto* o = reinterpret_cast<ObsKey*>(key);
    // The key's table pointer sits in its base part, so it is cast to ObsKey's own table type to
    // reach set_key_and_verify.
    auto* table = static_cast<ObsKey_table*>(o->__pyx_base.__pyx_vtab);
    // Only whether a result came back matters, and it is dropped at once; false leaves set
    // whatever error the call raised.
    return bool(ref::steal(table->set_key_and_verify(o, k, 0)));
}

// A record field that must hold an instance of `type` to reach the native
// call: a collector-cleared record, or a subclass, may leave None there.
bool record_part(PyObject* v, PyTypeObject* type, const char* field) {
    // Subclass instances pass too, since PyObject_TypeCheck follows the inheritance chain.
    if (PyObject_TypeCheck(v, type)) return true;
    // %.200s caps each type name at 200 characters; a None vel, for example, yields "base_ob.vel
    // must be …, not NoneType".
    PyErr_Format(PyExc_TypeError, "base_ob.%s must be %.200s, not %.200s", field, type->tp_name,
                 Py_TYPE(v)->tp_name);
    return false;
}

// What a record hands to ObsAddFrFields and ObsUpdateFrFields beyond its
// numbers: the two characters (security class first), then the addresses of
// the extra values, the velocity and the position.
struct record_parts {
    char sec, type;
    const double *ext, *vel, *pos;
    // Fills all five members or returns false with an error set. The character fields are
    // converted first, then the three objects are type-checked, and only after that are their
    // storage pointers read.
    bool take(BaseOb* ob) {
        if (!vorn::services::char_code(ob->security_classification, sec) ||
            !vorn::services::char_code(ob->obs_type, type))
            return false;
        // These checks must come before the casts below, because each cast assumes the object's
        // layout.
        if (!record_part(ob->ext_arr, Buffer128_Type, "ext_arr") ||
            !record_part(ob->vel, Vector3_Type, "vel") || !record_part(ob->pos, Vector3_Type, "pos"))
            return false;
        auto* e = reinterpret_cast<DoubleDataBuffer128*>(ob->ext_arr);
        auto* v = reinterpret_cast<Vector3*>(ob->vel);
        auto* p = reinterpret_cast<Vector3*>(ob->pos);
        // Each pointer comes from the object's own table and borrows that object's storage; no
        // reference is taken, so a pointer lasts only while the record still holds that object.
        ext = e->__pyx_vtab->data_ptr(e);
        vel = v->__pyx_vtab->data_ptr(v);
        pos = p->__pyx_vtab->data_ptr(p);
        return true;
    }
};

// The key list that `fill` writes `count()` keys into; with no keys, no
// buffer and no fill call. The list object is made before the library is
// asked for the count: making it may run Python code (the collector, a
// finaliser, another thread), which could load observations, and from the
// count to the fill no Python code may run, or the library would write more
// keys than the buffer holds. Sizing the buffer itself runs none.
template <class Count, class Fill>
PyObject* key_list(Count count, Fill fill) {
    // The list is built with a count of 0 and sized further down, once the library has given the
    // real count.
    ref zero = ref::steal(vorn::from(int32_t{0}));
    // If the zero could not be made, the constructor call is skipped and the null list below
    // returns the pending error.
    ref list = zero ? ref::steal(PyObject_CallOneArg(reinterpret_cast<PyObject*>(ObsKeyList_Type),
                                                     zero.get()))
                    : ref{};
    if (!list) return nullptr;
    auto* l = reinterpret_cast<ObsKeyList*>(list.get());
    // An empty optional means the count call failed, with an error already set.
    std::optional<int32_t> n = count();
    // A failed count or a failed allocation returns null before anything is written.
    if (!n || !l->buffer.allocate(*n)) return nullptr;
    // For example, with no observations loaded the count is 0, and the list comes back empty;
    // neither fill nor _build_sighting_tags runs.
    if (*n == 0) return list.release();
    // fill writes exactly *n keys into the buffer just sized, which holds only if the count is
    // still current.
    if (!fill(l->buffer.data)) return nullptr;
    // Runs the list's own _build_sighting_tags over the filled buffer; its result is dropped, and
    // only a null fails the call.
    if (!ref::steal(l->__pyx_vtab->_build_sighting_tags(l))) return nullptr;
    return list.release();
}

// ---- the own work -------------------------------------------------------------

// The count comes from the binding, never from an override of ObsGetCount.
struct loaded_keys {
    // order reaches only ObsGetLoaded; the count is the same whatever the order.
    static PyObject* run(Self*, lib& b, int32_t order) {
        // Both lambdas capture by reference, which holds because key_list calls them before it
        // returns.
        return key_list([&] { return b.call<&T::ObsGetCount>(); },
                        [&](int64_t* keys) { return b.call<&T::ObsGetLoaded>(order, keys); });
    }
};
struct loaded_group_keys {
    // The same gid goes to both the count and the fill, so the buffer is sized to exactly the
    // group that gets written.
    static PyObject* run(Self*, lib& b, int32_t gid, int32_t order) {
        return key_list([&] { return b.call<&T::ObsGetCountGID>(gid); },
                        [&](int64_t* keys) { return b.call<&T::ObsGetLoadedGID>(gid, order, keys); });
    }
};

struct add_from_card {
    static PyObject* run(Self*, lib& b, PyObject* card) {
        // The key object is made before the card is converted; if making it fails, the
        // short-circuit skips the conversion.
        ref key = ref::steal(new_object(ObsKey_Type));
        vorn::ascii_text text{vorn::services::to_ascii};
        // 512 is the card field's length; "card" names the argument in any conversion error.
        if (!key || !text.set(card, 512, "card")) return nullptr;
        // The export returns the new observation's 64-bit key, or an empty optional if the call
        // itself failed.
        std::optional<int64_t> k = b.call<&T::ObsAddFrB3Card>(text.c_str());
        // set_key_and_verify hands the returned number to the new key object; a null from it drops
        // that object and returns null.
        return k && verify_key(key.get(), *k) ? key.release() : nullptr;
    }
};

struct add_from_fields {
    static PyObject* run(Self*, lib& b, BaseOb* ob) {
        record_parts r;
        // The record's parts and the type of its tag are all checked before the library is called,
        // so a bad record never reaches it.
        if (!r.take(ob) || !record_part(ob->sighting_tag, ObsKey_Type, "sighting_tag")) return nullptr;
        // The library takes pos, vel and ext in that order, the reverse of the order of
        // record_parts' members.
        std::optional<int64_t> k = b.call<&T::ObsAddFrFields>(
            r.sec, ob->sat_number, ob->sen_number, ob->time_utc, ob->el, ob->az, ob->rng,
            ob->rng_rate, ob->el_rate, ob->az_rate, ob->rng_accel, r.type, ob->track_indicator,
            ob->astat, ob->site_tag, ob->spadoc_tag, r.pos, r.vel, r.ext);
        if (!k) return nullptr;
        // The record's own key object, held across an override that may replace it.
        ref key = ref::borrow(ob->sighting_tag);
        // What is returned is the record's own tag object, now holding the new key, so the caller
        // and the record share it.
        return verify_key(key.get(), *k) ? key.release() : nullptr;
    }
};

struct update_from_fields {
    static PyObject* run(Self*, lib& b, BaseOb* ob) {
        int64_t k;
        record_parts r;
        // The tag's type is checked first, then its 64-bit key is read, then the record's parts
        // are taken; each step returns null at the first failure.
        if (!record_part(ob->sighting_tag, ObsKey_Type, "sighting_tag") ||
            !vorn::services::key_of<ObsKey>(ob->sighting_tag, ObsKey_Type, k) || !r.take(ob))
            return nullptr;
        // Satellite, sensor and time make the key: the library keeps them.
        std::optional<int32_t> st = b.call<&T::ObsUpdateFrFields>(
            k, r.sec, ob->el, ob->az, ob->rng, ob->rng_rate, ob->el_rate, ob->az_rate,
            ob->rng_accel, r.type, ob->track_indicator, ob->astat, ob->site_tag, ob->spadoc_tag,
            r.pos, r.vel, r.ext);
        if (!st) return nullptr;
        // A non-zero status is not raised. It is passed to add_error on the key, which is looked
        // up as a Python attribute of the record, so an overriding subclass runs.
        if (*st != 0) {
            // The two attribute names are interned once and then reused by every call.
            static vorn::interned tag{"sighting_tag"}, add_error{"add_error"};
            PyObject* method = add_error.get();
            // If either name could not be interned, the key stays null and the update returns
            // null.
            ref key = method && tag.get()
                          ? ref::steal(PyObject_GetAttr(reinterpret_cast<PyObject*>(ob), tag.get()))
                          : ref{};
            ref value = key ? ref::steal(vorn::from(*st)) : ref{};
            // add_error's result is dropped; only a failure of the call itself propagates.
            if (!value || !ref::steal(PyObject_CallMethodOneArg(key.get(), method, value.get())))
                return nullptr;
        }
        // A failed update therefore returns None, just like a successful one; the failure shows
        // only on the key.
        Py_RETURN_NONE;
    }
};

// The sixteen loose fields of an observation as the library writes them;
// zero before the call, so a failed call reads the same every time.
struct loose_fields {
    // The members follow the export's argument order, so each call passes &f.sec through &f.spadoc
    // in sequence.
    char sec = 0;
    int32_t sat = 0, sen = 0;
    double time = 0, el = 0, az = 0, rng = 0, rr = 0, elr = 0, azr = 0, racc = 0;
    char type = 0;
    int32_t trk = 0, astat = 0, site = 0, spadoc = 0;
};

struct all_fields {
    static PyObject* run(Self*, lib& b, ObsKey* obsKey) {
        // Each object is made only if the one before it was made, so a null ext covers all three
        // failures.
        ref pos = ref::steal(new_object(Vector3_Type));
        ref vel = pos ? ref::steal(new_object(Vector3_Type)) : ref{};
        ref ext = vel ? ref::steal(new_object(Buffer128_Type)) : ref{};
        int64_t k;
        // The key is read only after the three output objects exist, so the native call has
        // somewhere to write.
        if (!ext || !vorn::services::key_of<ObsKey>(reinterpret_cast<PyObject*>(obsKey), ObsKey_Type, k))
            return nullptr;
        auto* p = reinterpret_cast<Vector3*>(pos.get());
        auto* v = reinterpret_cast<Vector3*>(vel.get());
        auto* e = reinterpret_cast<DoubleDataBuffer128*>(ext.get());
        loose_fields f;
        // The library writes the position, velocity and extra values straight into the three new
        // objects' storage.
        std::optional<int32_t> st = b.call<&T::ObsGetAllFields>(
            k, &f.sec, &f.sat, &f.sen, &f.time, &f.el, &f.az, &f.rng, &f.rr, &f.elr, &f.azr,
            &f.racc, &f.type, &f.trk, &f.astat, &f.site, &f.spadoc, p->__pyx_vtab->data_ptr(p),
            v->__pyx_vtab->data_ptr(v), e->__pyx_vtab->data_ptr(e));
        // A non-zero status stops the call only if recording it on the key fails; once recorded,
        // for example status 1, the record is still built from whatever the fields hold.
        if (!st || (*st != 0 && !vorn::services::record_on_key(reinterpret_cast<PyObject*>(obsKey), *st)))
            return nullptr;
        // The record gets obsKey itself and the three filled objects; its result, or a null, is
        // returned as it is.
        return reinterpret_cast<PyObject*>(create_observation(
            obsKey, f.sec, f.sat, f.sen, f.time, f.el, f.az, f.rng, f.rr, f.elr, f.azr, f.racc,
            f.type, f.trk, f.astat, f.site, f.spadoc, p, v, e));
    }
};

struct parse_b3 {
    static PyObject* run(Self*, lib& b, PyObject* card) {
        // The position is made before the card is converted; if it fails, no conversion is
        // attempted.
        ref pos = ref::steal(new_object(Vector3_Type));
        vorn::ascii_text text{vorn::services::to_ascii};
        if (!pos || !text.set(card, 512, "b3ObsCard")) return nullptr;
        auto* p = reinterpret_cast<Vector3*>(pos.get());
        loose_fields f;
        // Parsing a B3 card fills the loose fields and the position only; there are no velocity or
        // extra values.
        std::optional<int32_t> st = b.call<&T::ObsB3Parse>(
            text.c_str(), &f.sec, &f.sat, &f.sen, &f.time, &f.el, &f.az, &f.rng, &f.rr, &f.elr,
            &f.azr, &f.racc, &f.type, &f.trk, &f.astat, &f.site, &f.spadoc,
            p->__pyx_vtab->data_ptr(p));
        // Unlike the other calls, a non-zero status is neither raised nor recorded here; it comes
        // back as the tuple's first item.
        if (!st) return nullptr;
        // Characters as signed codes: one above 127 makes chr() refuse it.
        ref sec = ref::steal(PyUnicode_FromOrdinal(static_cast<signed char>(f.sec)));
        // type is made only if sec was made. 'U', code 85, stays 85, while a byte of 0xE9 becomes
        // -23 and raises ValueError.
        ref type = sec ? ref::steal(PyUnicode_FromOrdinal(static_cast<signed char>(f.type))) : ref{};
        if (!type) return nullptr;
        // 18 items: the status, sec, two ints, eight doubles, type, four ints and pos. O adds its
        // own reference, so the refs may still release theirs.
        return Py_BuildValue("(iOiiddddddddOiiiiO)", *st, sec.get(), f.sat, f.sen, f.time, f.el,
                             f.az, f.rng, f.rr, f.elr, f.azr, f.racc, type.get(), f.trk, f.astat,
                             f.site, f.spadoc, pos.get());
    }
};

// ---- parameters and results ---------------------------------------------------

template <vorn::fixed_string N> using obs_key = vorn::services::key<N, &ObsKey_Type, ObsKey>;
// The aliases take the address of a type pointer, which is fixed at compile time, so a parameter
// can name a type that is only imported at run time.
template <vorn::fixed_string N> using vector = vorn::services::vec<N, &Vector3_Type>;
// Record parameters arrive at the handlers as BaseOb*, checked against BaseOb_Type.
template <vorn::fixed_string N>
using record = vorn::services::object_arg<N, &BaseOb_Type, BaseOb*, false>;
// Results of the own<> handlers are declared with their class through the same deferred pointer.
template <auto Class> using typed = vorn::typed_result<Class, true>;

// ---- docstrings ---------------------------------------------------------------

constexpr char doc_ObsInit[] =
    "ObsInit\n"
    "Initializes Obs.dll for use in the program\n"
    "Parameters:\n"
    "    apPtr (int64): The handle that was returned from DllMainInit()\n"
    "Returns:\n"
    "    int: 0 if Obs.dll is initialized successfully, non-0 if there is an error";
// The parameter names in these docstrings are the names the matching METHODS entries give their
// arguments, so a rename must change both.
constexpr char doc_ObsGetInfo[] =
    "ObsGetInfo\n"
    "Returns information about the current version of Obs.dll\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    infoStr (str, internal data of a 128-character array): information about Obs.dll";
constexpr char doc_ObsSetTTYYear[] =
    "ObsSetTTYYear\n"
    "Sets the year (2 or 4 digits) applied to TTY observation input files\n"
    "Parameters:\n"
    "    ttyYear (int): the year of the TTY observations\n"
    "Returns:\n"
    "    None";
constexpr char doc_ObsLoadFile[] =
    "ObsLoadFile\n"
    "Loads observation data from a text file\n"
    "Parameters:\n"
    "    obsFile (str, internal data of a 512-character array): the name of the file\n"
    "Returns:\n"
    "    int: 0 if the file is read successfully, non-0 if there is an error";
constexpr char doc_ObsSaveFile[] =
    "ObsSaveFile\n"
    "Saves all loaded observations to a file\n"
    "Parameters:\n"
    "    obsFile (str, internal data of a 512-character array): the name of the file\n"
    "    saveMode (int): 0 = create a new file, 1 = append to an existing one\n"
    "    saveForm (int): 0 = text format, 1 = not yet implemented, reserved for future\n"
    "Returns:\n"
    "    int: 0 if the observations are saved successfully, non-0 if there is an error";
// ObsRemove is a recorded method, so a failure lands on the key instead of in a status value.
constexpr char doc_ObsRemove[] =
    "ObsRemove\n"
    "Removes the observation of the key from the loaded set\n"
    "Parameters:\n"
    "    obsKey (ObsKey): the observation's key; a failure is recorded on it\n"
    "Returns:\n"
    "    None";
constexpr char doc_ObsRemoveAll[] =
    "ObsRemoveAll\n"
    "Removes every loaded observation from memory\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    int: 0 if every observation is removed, non-0 if there is an error";
constexpr char doc_ObsGetCount[] =
    "ObsGetCount\n"
    "Returns the number of loaded observations\n"
    "Parameters:\n"
    "    none\n"
    "Returns:\n"
    "    int: the number of observations in memory";
// ObsGetLoaded returns a list that loaded_keys sizes from ObsGetCount and fills from this export.
constexpr char doc_ObsGetLoaded[] =
    "ObsGetLoaded\n"
    "Lists the keys of all loaded observations in a sort order\n"
    "Parameters:\n"
    "    order (int): sort order (1-7 by time, sensor, satellite and type, negative "
    "ascending; 8 / -8 reversed / same reading order; 9 as held)\n"
    "Returns:\n"
    "    ObsKeyList: the keys";
constexpr char doc_ObsLoadCard[] =
    "ObsLoadCard\n"
    "Loads one observation card of any observation format (not an OBSFIL= line)\n"
    "Parameters:\n"
    "    card (str, internal data of a 512-character array): the observation card\n"
    "Returns:\n"
    "    int: 0 if the card is read successfully, non-0 if there is an error";
constexpr char doc_ObsAddFrB3Card[] =
    "ObsAddFrB3Card\n"
    "Adds an observation given as a B3 card\n"
    "Parameters:\n"
    "    card (str, internal data of a 512-character array): the B3 card\n"
    "Returns:\n"
    "    ObsKey: a new key of the observation; a refused card is recorded on it";
constexpr char doc_ObsAddFrFields[] =
    "ObsAddFrFields\n"
    "Adds an observation given as an observation record\n"
    "Parameters:\n"
    "    base_ob (BaseOb): the record\n"
    "Returns:\n"
    "    ObsKey: the record's own key object, set to the new key";
constexpr char doc_ObsGetAllFields[] =
    "ObsGetAllFields\n"
    "Reads a loaded observation back as the record of its observation type\n"
    "Parameters:\n"
    "    obsKey (ObsKey): the observation's key; a failure is recorded on it\n"
    "Returns:\n"
    "    BaseOb: the record, holding obsKey";
// The note that satellite, sensor and time are kept matches update_from_fields, which does not
// pass those three.
constexpr char doc_ObsUpdateFrFields[] =
    "ObsUpdateFrFields\n"
    "Rewrites a loaded observation from a record (satellite, sensor and time are kept)\n"
    "Parameters:\n"
    "    base_ob (BaseOb): the record; a failure is recorded on its key\n"
    "Returns:\n"
    "    None";
// The field number goes to the library unchecked; the 1 to 24 range is what the text gives.
constexpr char doc_ObsGetField[] =
    "ObsGetField\n"
    "Reads one field of a loaded observation as text\n"
    "Parameters:\n"
    "    obsKey (ObsKey): the observation's key; a failure is recorded on it\n"
    "    xf_Obs (int): the field number (1 security classification ... 24 velocity Z)\n"
    "Returns:\n"
    "    str: the field's value";
constexpr char doc_ObsSetField[] =
    "ObsSetField\n"
    "Writes one field of a loaded observation from text\n"
    "Parameters:\n"
    "    obsKey (ObsKey): the observation's key; a failure is recorded on it\n"
    "    xf_Obs (int): the field number (1 security classification ... 24 velocity Z)\n"
    "    strValue (str, internal data of a 512-character array): the new value\n"
    "Returns:\n"
    "    None";
constexpr char doc_ObsGetB3Card[] =
    "ObsGetB3Card\n"
    "Renders a loaded observation as a B3 card\n"
    "Parameters:\n"
    "    obsKey (ObsKey): the observation's key; a failure is recorded on it\n"
    "Returns:\n"
    "    str: the B3 card";
constexpr char doc_ObsGetTTYCard[] =
    "ObsGetTTYCard\n"
    "Renders a loaded observation as the two lines of a TTY card\n"
    "Parameters:\n"
    "    obsKey (ObsKey): the observation's key; a failure is recorded on it\n"
    "Returns:\n"
    "    (str, str): line 1 and line 2";
// The fields both card renderings take first.
#define CARD_FIELDS                                                                \
    "    secClass (int): the security classification, as its character code\n"    \
    "    satNum (int): the satellite number\n"                                      \
    "    senNum (int): the sensor number\n"                                         \
    "    obsTimeDs50UTC (float): the observation time, days since 1950 UTC\n"       \
    "    elOrDec (float): elevation or declination (deg)\n"                         \
    "    azOrRA (float): azimuth or right ascension (deg)\n"                        \
    "    range (float): range (km)\n"                                               \
    "    rangeRate (float): range rate (km/s)\n"                                    \
    "    elRate (float): elevation rate (deg/s)\n"                                  \
    "    azRate (float): azimuth rate (deg/s)\n"                                    \
    "    rangeAccel (float): range acceleration (km/s^2)\n"                         \
    "    obsType (int): the observation type, as its character code\n"
// CARD_FIELDS joins this literal through adjacent-string concatenation. The B3 rendering adds four
// integers before pos that the TTY rendering lacks.
constexpr char doc_ObsFieldsToB3Card[] =
    "ObsFieldsToB3Card\n"
    "Renders observation fields as a B3 card without loading them\n"
    "Parameters:\n"
    CARD_FIELDS
    "    trackInd (int): the track indicator\n"
    "    ASTAT (int): the association status\n"
    "    siteTag (int): the site tag\n"
    "    spadocTag (int): the tag number\n"
    "    pos (Vector3): the position\n"
    "Returns:\n"
    "    str: the B3 card";
constexpr char doc_ObsFieldsToTTYCard[] =
    "ObsFieldsToTTYCard\n"
    "Renders observation fields as the two lines of a TTY card without loading them\n"
    "Parameters:\n"
    CARD_FIELDS
    "    pos (Vector3): the position\n"
    "Returns:\n"
    "    (str, str): line 1 and line 2";
constexpr char doc_ObsFieldsToObsKey[] =
    "ObsFieldsToObsKey\n"
    "Computes the key of a satellite number, sensor number and observation time\n"
    "Parameters:\n"
    "    satNum (int): the satellite number\n"
    "    senNum (int): the sensor number\n"
    "    obsTimeDs50UTC (float): the observation time, days since 1950 UTC\n"
    "Returns:\n"
    "    int64: the key";
// The tuple order given here is the order parse_b3 builds: errCode first, then the sixteen loose
// fields, then pos.
constexpr char doc_ObsB3Parse[] =
    "ObsB3Parse\n"
    "Parses a B3 card into its fields without loading it\n"
    "Parameters:\n"
    "    b3ObsCard (str, internal data of a 512-character array): the B3 card\n"
    "Returns:\n"
    "    tuple: errCode, secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, "
    "rangeRate, elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, pos";
constexpr char doc_ObsLoadFileGID[] =
    "ObsLoadFileGID\n"
    "Loads observation data from a text file, tagging the observations with a group id\n"
    "Parameters:\n"
    "    obsFile (str, internal data of a 512-character array): the name of the file\n"
    "    gid (int): the group id\n"
    "Returns:\n"
    "    int: 0 if the file is read successfully, non-0 if there is an error";
constexpr char doc_ObsSaveFileGID[] =
    "ObsSaveFileGID\n"
    "Saves the observations of a group to a file\n"
    "Parameters:\n"
    "    obsFile (str, internal data of a 512-character array): the name of the file\n"
    "    gid (int): the group id\n"
    "    saveMode (int): 0 = create a new file, 1 = append to an existing one\n"
    "    saveForm (int): 0 = text format, 1 = not yet implemented, reserved for future\n"
    "Returns:\n"
    "    int: 0 if the group is saved successfully, non-0 if there is an error";
constexpr char doc_ObsRemoveGID[] =
    "ObsRemoveGID\n"
    "Removes the observations of a group\n"
    "Parameters:\n"
    "    gid (int): the group id\n"
    "Returns:\n"
    "    int: 0 if the group is removed successfully, non-0 if there is an error";
constexpr char doc_ObsGetCountGID[] =
    "ObsGetCountGID\n"
    "Returns the number of loaded observations of a group\n"
    "Parameters:\n"
    "    gid (int): the group id\n"
    "Returns:\n"
    "    int: the number of observations of the group";
// ObsGetLoadedGID's list is sized from ObsGetCountGID for the same gid, as loaded_group_keys does.
constexpr char doc_ObsGetLoadedGID[] =
    "ObsGetLoadedGID\n"
    "Lists the keys of the loaded observations of a group in a sort order\n"
    "Parameters:\n"
    "    gid (int): the group id\n"
    "    order (int): sort order, as for ObsGetLoaded\n"
    "Returns:\n"
    "    ObsKeyList: the keys";
constexpr char doc_ObsTypeCToI[] =
    "ObsTypeCToI\n"
    "Converts an observation type character to its internal number\n"
    "Parameters:\n"
    "    obsTypeChar (str): the observation type character\n"
    "Returns:\n"
    "    int: the internal observation type";
// The character result comes from the METHODS entry's character kind.
constexpr char doc_ObsTypeIToC[] =
    "ObsTypeIToC\n"
    "Converts an internal observation type number to its character\n"
    "Parameters:\n"
    "    obsTypeInt (int): the internal observation type\n"
    "Returns:\n"
    "    str: the observation type character";

}  // namespace

// In slot order: export, result, parameters in native order.
#define METHODS(M)                                                                 \
    M(ObsInit, status, i64<"apPtr">)                                                        \
    M(ObsGetInfo, outputs, text_out<128>)                                                   \
    M(ObsSetTTYYear, nothing, i32<"ttyYear">)                                               \
    M(ObsLoadFile, status, text<"obsFile", 512>)                                            \
    M(ObsSaveFile, status, text<"obsFile", 512>, i32<"saveMode">, i32<"saveForm">)          \
    M(ObsRemove, recorded, obs_key<"obsKey">)                                               \
    M(ObsRemoveAll, status)                                                                 \
    M(ObsGetCount, value<int32_t>)                                                          \
    M(ObsGetLoaded, own<typed<&ObsKeyList_Type>, loaded_keys>, i32<"order">)                \
    M(ObsLoadCard, status, text<"card", 512>)                                               \
    M(ObsAddFrB3Card, own<typed<&ObsKey_Type>, add_from_card>, text<"card", 512>)           \
    M(ObsAddFrFields, own<typed<&ObsKey_Type>, add_from_fields>, record<"base_ob">)         \
    M(ObsGetAllFields, own<typed<&BaseOb_Type>, all_fields>, obs_key<"obsKey">)             \
    M(ObsUpdateFrFields, own<vorn::object_result, update_from_fields>, record<"base_ob">)   \
    M(ObsGetField, recorded, obs_key<"obsKey">, i32<"xf_Obs">, stripped_text_out<512>)      \
    M(ObsSetField, recorded, obs_key<"obsKey">, i32<"xf_Obs">, text<"strValue", 512>)       \
    M(ObsGetB3Card, recorded, obs_key<"obsKey">, stripped_text_out<512>)                    \
    M(ObsGetTTYCard, recorded, obs_key<"obsKey">, stripped_text_out<512>,                   \
      stripped_text_out<512>)                                                                  \
    M(ObsFieldsToB3Card, outputs, chr<"secClass">, i32<"satNum">, i32<"senNum">,            \
      f64<"obsTimeDs50UTC">, f64<"elOrDec">, f64<"azOrRA">, f64<"range">, f64<"rangeRate">,    \
      f64<"elRate">, f64<"azRate">, f64<"rangeAccel">, chr<"obsType">, i32<"trackInd">,        \
      i32<"ASTAT">, i32<"siteTag">, i32<"spadocTag">, vector<"pos">, stripped_text_out<512>)   \
    M(ObsFieldsToTTYCard, outputs, chr<"secClass">, i32<"satNum">, i32<"senNum">,           \
      f64<"obsTimeDs50UTC">, f64<"elOrDec">, f64<"azOrRA">, f64<"range">, f64<"rangeRate">,    \
      f64<"elRate">, f64<"azRate">, f64<"rangeAccel">, chr<"obsType">, vector<"pos">,          \
      stripped_text_out<512>, stripped_text_out<512>)                                          \
    M(ObsFieldsToObsKey, value<int64_t>, i32<"satNum">, i32<"senNum">,                      \
      f64<"obsTimeDs50UTC">)                                                                   \
    M(ObsB3Parse, own<vorn::object_result, parse_b3>, text<"b3ObsCard", 512>)               \
    M(ObsLoadFileGID, status, text<"obsFile", 512>, i32<"gid">)                             \
    M(ObsSaveFileGID, status, text<"obsFile", 512>, i32<"gid">, i32<"saveMode">,            \
      i32<"saveForm">)                                                                         \
    M(ObsRemoveGID, status, i32<"gid">)                                                     \
    M(ObsGetCountGID, value<int32_t>, i32<"gid">)                                           \
    M(ObsGetLoadedGID, own<typed<&ObsKeyList_Type>, loaded_group_keys>, i32<"gid">,         \
      i32<"order">)                                                                            \
    M(ObsTypeCToI, value<int32_t>, code<"obsTypeChar">)                                     \
    M(ObsTypeIToC, character, i32<"obsTypeInt">)

// METHODS lists the slots in order, so inserting an entry shifts every later slot; from 3 on, each
// must stay aligned with the ObsWrapper slot it calls.
VORN_SERVICE(_sighting_service, METHODS)
