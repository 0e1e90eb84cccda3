// BaseOb, one record class per observation type made from one table, and
// the factory CreateObservationFromFields that native callers use to turn
// the fields of a loaded observation into the record of its type.
#include "vorn/data/obs.hpp"
#include <type_traits>
#include <utility>
#include "vexlib/import_all.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = BaseOb;
PyTypeObject BaseOb_Type;
BaseOb_table table;
PyTypeObject* ObsKey_Type = nullptr;
PyTypeObject* Vector3_Type = nullptr;
PyTypeObject* Buffer128_Type = nullptr;

Self* rec(PyObject* o) { return reinterpret_cast<Self*>(o); }

// ---- BaseOb ----------------------------------------------------------------

// chr() of a character code taken as signed: ValueError below 0, as chr says.
bool put_char(PyObject*& field, char code) {
    PyObject* text = PyUnicode_FromOrdinal(static_cast<signed char>(code));
    if (!text) return false;
    vorn::replace_field(field, text);
    return true;
}

PyObject* set_base_data(Self* self, char security_classification, int32_t sat_number,
                        int32_t sen_number, double time_utc, char obs_type,
                        int32_t track_indicator, int32_t astat, int32_t site_tag,
                        int32_t spadoc_tag) {
    if (!put_char(self->security_classification, security_classification)) return nullptr;
    self->sat_number = sat_number;
    self->sen_number = sen_number;
    self->time_utc = time_utc;
    if (!put_char(self->obs_type, obs_type)) return nullptr;
    self->track_indicator = track_indicator;
    self->astat = astat;
    self->site_tag = site_tag;
    self->spadoc_tag = spadoc_tag;
    Py_RETURN_NONE;
}

PyObject* set_sighting_tag(Self* self, ObsKey* key) {
    PyObject* k = reinterpret_cast<PyObject*>(key);
    vorn::assign_field(self->sighting_tag, k ? k : Py_None);
    Py_RETURN_NONE;
}

// Only the shared fields are properties here; the measurements and the
// position are the type classes' own, vel and ext_arr nobody's. The key, the
// vectors and the buffer take part in collection (cleared to None); the two
// texts cannot form cycles.
const vorn::field base_fields[] = {
    vorn::field{"sighting_tag", &Self::sighting_tag,
                "the observation key associated with this record"}
        .ro()
        .init_new<&ObsKey_Type>(),
    vorn::field{"security_classification", &Self::security_classification,
                "security classification"}
        .text()
        .init("U"),
    {"sat_number", &Self::sat_number, "satellite number"},
    {"sen_number", &Self::sen_number, "sensor number"},
    {"time_utc", &Self::time_utc, "observation time in days since 1950 UTC"},
    vorn::field{"obs_type", &Self::obs_type, "observation type"}.text().init("X"),
    {"track_indicator", &Self::track_indicator,
     "track position indicator: 3 start of track, 4 in track, 5 end of track"},
    {"astat", &Self::astat, "association status"},
    {"site_tag", &Self::site_tag, "satellite number as the observing site reported it"},
    {"spadoc_tag", &Self::spadoc_tag, "tag number assigned by the outside cataloguing system"},
    vorn::field{"pos", &Self::pos}.hidden().init_new<&Vector3_Type>(),
    vorn::field{"vel", &Self::vel}.hidden().init_new<&Vector3_Type>(),
    vorn::field{"ext_arr", &Self::ext_arr}.hidden().init_new<&Buffer128_Type>(),
};
// The table's two slots as it publishes them; the key is an ObsKey.
constexpr vorn::describe_table base_ob_slots = vorn::describe_slots<
    VORN_SLOT(BaseOb_table, _set_base_data),
    vorn::typed_entry<VORN_SLOT(BaseOb_table, set_sighting_tag), &ObsKey_Type>>;

const vorn::record_spec base_spec{
    .name = VORN_CLASS_NAME(BaseOb),
    .size = sizeof(Self),
    .doc = "Observation record: every field of an observation as the native observation "
           "library exchanges it, whatever its type.",
    .fields = base_fields,
    .construct = vorn::construction::ignoring_args,
    .table = &table,
    .describe = base_ob_slots};

// ---- the observation type classes ------------------------------------------

// Every type class with a constructor takes these first; they reach the
// record through _set_base_data with the class's type character.
#define COMMON_ARGS                                                                        \
    vorn::finish_arg<char>("security_classification"),                                     \
        vorn::finish_arg<int32_t>("sat_number"), vorn::finish_arg<int32_t>("sen_number"),  \
        vorn::finish_arg<double>("time_utc"), vorn::finish_arg<int32_t>("track_indicator"), \
        vorn::finish_arg<int32_t>("astat"), vorn::finish_arg<int32_t>("site_tag"),         \
        vorn::finish_arg<int32_t>("spadoc_tag")
constexpr int common_count = 8;
constexpr int most_args = common_count + 7;  // ObType4's; the factory's argument array

// The measurements, each a property and a parameter stored in its field.
const vorn::field el{"el", &Self::el, "elevation (deg)"}, az{"az", &Self::az, "azimuth (deg)"},
    ra{"ra", &Self::az, "right-ascension (deg)"}, dec{"dec", &Self::el, "declination (deg)"},
    rng{"rng", &Self::rng, "range (km)"},
    rng_rate{"rng_rate", &Self::rng_rate, "range rate (km/s)"},
    el_rate{"el_rate", &Self::el_rate, "elevation rate (deg/s)"},
    az_rate{"az_rate", &Self::az_rate, "azimuth rate (deg/s)"},
    rng_accel{"rng_accel", &Self::rng_accel, "range acceleration (km/s^2)"};
constexpr const char* position_doc =
    "position XYZ (km)\nWhether the frame is ECI or EFG is not yet decided.";
const vorn::field sensor_efg =
    vorn::field{"sensor_efg", &Self::pos, position_doc}.typed<&Vector3_Type>();

const vorn::field type0[] = {COMMON_ARGS, rng_rate};
const vorn::field type1[] = {COMMON_ARGS, {"el", &Self::el, "elevation in degrees"},
                             {"az", &Self::az, "azimuth in degrees"}};
const vorn::field type2[] = {COMMON_ARGS, el, az, rng};
const vorn::field type3[] = {COMMON_ARGS, el, az, rng, rng_rate};
const vorn::field type4[] = {COMMON_ARGS, el, az, rng, rng_rate, el_rate, az_rate, rng_accel};
const vorn::field type5[] = {COMMON_ARGS, ra, dec};
const vorn::field type6[] = {COMMON_ARGS, rng};
// Argument `pos`, property `pos_efg`.
const vorn::field type7[] = {
    COMMON_ARGS, vorn::field{"pos", &Self::pos}.typed<&Vector3_Type>().hidden(),
    vorn::field{"pos_efg", &Self::pos, position_doc}.typed<&Vector3_Type>().not_arg()};
const vorn::field type8[] = {COMMON_ARGS, el, az, sensor_efg, rng};
const vorn::field type9[] = {COMMON_ARGS, ra, dec, sensor_efg, rng};
const vorn::field typeM[] = {COMMON_ARGS, el, az, sensor_efg, rng};

// After the measurements are stored: the shared fields through slot 0, with
// the class's type character.
template <char Code>
int set_common(PyObject* self, const vorn::arg_value* v) {
    Self* r = rec(self);
    vorn::ref done = vorn::ref::steal(r->__pyx_vtab->_set_base_data(
        r, v[0].chr, v[1].i32, v[2].i32, v[3].f64, Code, v[4].i32, v[5].i32, v[6].i32, v[7].i32));
    return done ? 0 : -1;
}

// One class per observation type. `code` is the obs_type its constructor
// records (0: none, BaseOb's construction); `required` counts the common
// arguments, and a class whose last argument is optional (default 0.0) gets
// it from the factory by keyword.
struct ob_class {
    char code;
    const vorn::record_spec spec;
    PyTypeObject type{};
    const vorn::record_class* made = nullptr;
    PyObject* kwnames = nullptr;  // (last argument,) when it is optional
};

#define OB_CLASS(NAME, CODE, DOC, FIELDS, REQUIRED)                                            \
    {CODE,                                                                                     \
     {.name = VORN_IMPORT_PATH "." NAME, .size = sizeof(Self), .doc = DOC, .fields = FIELDS,   \
      .required = REQUIRED, .base = &base_spec, .table = &table, .describe = base_ob_slots,    \
      .finish = set_common<CODE>}}
#define NOT_IMPLEMENTED(NAME, DOC)                                                             \
    {0,                                                                                        \
     {.name = VORN_IMPORT_PATH "." NAME, .size = sizeof(Self), .doc = DOC, .fields = {},       \
      .construct = vorn::construction::inherited, .base = &base_spec, .table = &table,         \
      .describe = base_ob_slots}}

ob_class classes[] = {
    OB_CLASS("ObType0", '0', "Type 0 Observation", type0, 9),
    OB_CLASS("ObType1", '1', "Type 1 Observation", type1, 10),
    OB_CLASS("ObType2", '2', "Type 2 Observation", type2, 11),
    OB_CLASS("ObType3", '3', "Type 3 Observation", type3, 12),
    OB_CLASS("ObType4", '4', "Type 4 observation\nrng_accel is not used", type4, 14),
    OB_CLASS("ObType5", '5', "Type 5 Observation", type5, 10),
    OB_CLASS("ObType6", '6', "Type 6 Observation", type6, 9),
    OB_CLASS("ObType7", '7', "Type 7 Observation\nConverted to Type 4 Upon Entering Kelvara",
             type7, 9),
    OB_CLASS("ObType8", '8',
             "Type 8 Observation\nRng used for External Type M, Internal Type 18\n"
             "Rng not used for External Type 8, Internal Type 8",
             type8, 11),
    OB_CLASS("ObType9", '9',
             "Type 9 Observation\nRng used for External Type O, Internal Type 19\n"
             "Rng not used for External Type 9, Internal Type 9",
             type9, 11),
    OB_CLASS("ObTypeM", 'M',
             "class ObTypeM\nType M/8 Observation\nRng used for External Type M, Internal "
             "Type 18\nRng not used for External Type 8, Internal Type 8",
             typeM, 11),
    NOT_IMPLEMENTED("ObTypeV", "Type V Observation\nNot Implemented"),
    NOT_IMPLEMENTED("ObTypeP", "Type P Observation\nNot Implemented"),
    NOT_IMPLEMENTED("ObType16", "Type 16 Observation\nNot Implemented"),
    NOT_IMPLEMENTED("ObTypeO", "Type O Observation\nNot Implemented"),
};
constexpr size_t class_count = std::size(classes);

template <size_t I>
int define_type_class(PyObject* m) {
    ob_class& c = classes[I];
    if (vorn::define_record<classes[I].spec>(m, c.type) < 0) return -1;
    c.made = &vorn::record_class_of<classes[I].spec>();
    const std::vector<vorn::param>& params = c.made->params;
    if (params.size() > most_args) {
        PyErr_Format(PyExc_SystemError, "%s takes more than %d arguments", c.spec.name, most_args);
        return -1;
    }
    if (c.code && c.spec.required < static_cast<int>(params.size()) &&
        !(c.kwnames = Py_BuildValue("(O)", vorn::intern(params.back().name))))
        return -1;
    return 0;
}

template <size_t... I>
int define_type_classes(PyObject* m, std::index_sequence<I...>) {
    return ((define_type_class<I>(m) < 0) || ...) ? -1 : 0;
}

// ---- factory ---------------------------------------------------------------

// Builds the record by calling the class of the type character as Python
// code would, with the common fields and the fields its constructor takes
// (the optional last one by keyword), then shares `key` with it.
BaseOb* CreateObservationFromFields(ObsKey* key, char security_classification,
                                    int32_t sat_number, int32_t sen_number, double time_utc,
                                    double el_or_dec, double az_or_ra, double rng,
                                    double rng_rate, double el_rate, double az_rate,
                                    double rng_accel, char obs_type, int32_t track_indicator,
                                    int32_t astat, int32_t site_tag, int32_t spadoc_tag,
                                    Vector3* pos, Vector3*, DoubleDataBuffer128*) {
    ob_class* c = nullptr;
    for (ob_class& k : classes)
        if (k.code && k.code == obs_type) c = &k;
    if (!c) {
        PyErr_Format(PyExc_Exception, "VORN: Observation Type: %d is not supported",
                     static_cast<int>(static_cast<signed char>(obs_type)));
        return nullptr;
    }
    // The native doubles in the record fields they fill: a measurement
    // parameter reads the field it is stored in.
    Self fields{};
    fields.el = el_or_dec;
    fields.az = az_or_ra;
    fields.rng = rng;
    fields.rng_rate = rng_rate;
    fields.el_rate = el_rate;
    fields.az_rate = az_rate;
    fields.rng_accel = rng_accel;

    const vorn::record_class& rc = *c->made;
    const int nparams = static_cast<int>(rc.params.size());
    vorn::ref held[most_args];
    held[0] = vorn::ref::steal(
        vorn::from(static_cast<int32_t>(static_cast<signed char>(security_classification))));
    held[1] = vorn::ref::steal(vorn::from(sat_number));
    held[2] = vorn::ref::steal(vorn::from(sen_number));
    held[3] = vorn::ref::steal(vorn::from(time_utc));
    held[4] = vorn::ref::steal(vorn::from(track_indicator));
    held[5] = vorn::ref::steal(vorn::from(astat));
    held[6] = vorn::ref::steal(vorn::from(site_tag));
    held[7] = vorn::ref::steal(vorn::from(spadoc_tag));
    PyObject* position = pos ? reinterpret_cast<PyObject*>(pos) : Py_None;
    for (int i = common_count; i < nparams; ++i) {
        held[i] = rc.params[i].kind == vorn::value_kind::object
                      ? vorn::ref::borrow(position)
                      : vorn::ref::steal(vorn::from(*reinterpret_cast<const double*>(
                            reinterpret_cast<const char*>(&fields) + rc.slots[i].offset)));
    }
    PyObject* args[most_args];
    for (int i = 0; i < nparams; ++i) {
        if (!held[i]) return nullptr;
        args[i] = held[i].get();
    }
    size_t positional = static_cast<size_t>(nparams) - (c->kwnames ? 1 : 0);
    vorn::ref made = vorn::ref::steal(
        PyObject_Vectorcall(reinterpret_cast<PyObject*>(&c->type), args, positional, c->kwnames));
    if (!made) return nullptr;
    Self* r = rec(made.get());
    vorn::ref done = vorn::ref::steal(r->__pyx_vtab->set_sighting_tag(r, key));
    if (!done) return nullptr;
    return reinterpret_cast<BaseOb*>(made.release());
}
static_assert(
    std::is_same_v<decltype(&CreateObservationFromFields), CreateObservationFromFields_t>);

// ---- module ----------------------------------------------------------------

// The vector package, the six buffers and the two key classes, layouts
// checked; of these the records use Vector3, DoubleDataBuffer128 and ObsKey.
int import_classes() {
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    if (!(Buffer128_Type = import_double_buffers())) return -1;
    const bool table = false;
    return vorn::import_classes({{vorn::id_of<_AstroKey>, table},
                                 {vorn::id_of<ObsKey>, table, &ObsKey_Type}})
               ? 0
               : -1;
}

int exec(PyObject* m) {
    if (import_classes() < 0) return -1;
    table = {set_base_data, set_sighting_tag};
    if (vorn::define_record<base_spec>(m, BaseOb_Type) < 0 ||
        define_type_classes(m, std::make_index_sequence<class_count>()) < 0)
        return -1;
    return VORN_EXPORT_ENTRY(m, CreateObservationFromFields_entry, &CreateObservationFromFields);
}

}  // namespace

VORN_MODULE(obs, exec)
