// BaseOb, one record class per observation type made from one table, and
// the factory CreateObservationFromFields that native callers use to turn
// the fields of a loaded observation into the record of its type.
#include "vorn/data/obs.hpp"
#include <array>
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

// Store a new reference (null: failure, the field unchanged) in an object field.
bool put(PyObject*& field, PyObject* new_ref) {
    if (!new_ref) return false;
    PyObject* old = field;
    field = new_ref;
    Py_XDECREF(old);
    return true;
}

// ---- BaseOb ----------------------------------------------------------------

// chr() of a character code taken as signed: ValueError below 0, as chr says.
PyObject* char_text(char code) { return PyUnicode_FromOrdinal(static_cast<signed char>(code)); }

PyObject* set_base_data(Self* self, char security_classification, int32_t sat_number,
                        int32_t sen_number, double time_utc, char obs_type,
                        int32_t track_indicator, int32_t astat, int32_t site_tag,
                        int32_t spadoc_tag) {
    if (!put(self->security_classification, char_text(security_classification))) return nullptr;
    self->sat_number = sat_number;
    self->sen_number = sen_number;
    self->time_utc = time_utc;
    if (!put(self->obs_type, char_text(obs_type))) return nullptr;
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

// A new record with BaseOb's starting values; arguments play no part.
PyObject* make_record(PyTypeObject* t) {
    vorn::ref o = vorn::ref::steal(t->tp_alloc(t, 0));
    if (!o) return nullptr;
    Self* r = rec(o.get());
    r->__pyx_vtab = &table;
    for (PyObject** f : {&r->sighting_tag, &r->security_classification, &r->obs_type, &r->pos,
                         &r->vel, &r->ext_arr})
        *f = Py_NewRef(Py_None);
    if (!put(r->sighting_tag, PyObject_CallNoArgs(reinterpret_cast<PyObject*>(ObsKey_Type))) ||
        !put(r->security_classification, char_text('U')) || !put(r->obs_type, char_text('X')) ||
        !put(r->pos, PyObject_CallNoArgs(reinterpret_cast<PyObject*>(Vector3_Type))) ||
        !put(r->vel, PyObject_CallNoArgs(reinterpret_cast<PyObject*>(Vector3_Type))) ||
        !put(r->ext_arr, PyObject_CallNoArgs(reinterpret_cast<PyObject*>(Buffer128_Type))))
        return nullptr;
    return o.release();
}

PyObject* base_new(PyTypeObject* t, PyObject*, PyObject*) { return make_record(t); }
PyObject* base_vectorcall(PyObject* t, PyObject* const*, size_t, PyObject*) {
    return make_record(reinterpret_cast<PyTypeObject*>(t));
}

// The key, the vectors and the buffer take part in collection and are
// replaced by None when it clears a record; the two texts cannot form cycles.
int traverse(PyObject* self, visitproc visit, void* arg) {
    Self* r = rec(self);
    Py_VISIT(r->sighting_tag);
    Py_VISIT(r->pos);
    Py_VISIT(r->vel);
    Py_VISIT(r->ext_arr);
    return 0;
}

int clear(PyObject* self) {
    Self* r = rec(self);
    for (PyObject** f : {&r->sighting_tag, &r->pos, &r->vel, &r->ext_arr})
        vorn::assign_field(*f, Py_None);
    return 0;
}

void dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    Self* r = rec(self);
    Py_CLEAR(r->sighting_tag);
    Py_CLEAR(r->security_classification);
    Py_CLEAR(r->obs_type);
    Py_CLEAR(r->pos);
    Py_CLEAR(r->vel);
    Py_CLEAR(r->ext_arr);
    Py_TYPE(self)->tp_free(self);
}

PyGetSetDef base_getset[] = {
    vorn::ro_object<&Self::sighting_tag>("sighting_tag",
                                         "the observation key associated with this record"),
    vorn::text<&Self::security_classification>("security_classification",
                                               "security classification"),
    vorn::rw<&Self::sat_number>("sat_number", "satellite number"),
    vorn::rw<&Self::sen_number>("sen_number", "sensor number"),
    vorn::rw<&Self::time_utc>("time_utc", "observation time in days since 1950 UTC"),
    vorn::text<&Self::obs_type>("obs_type", "observation type"),
    vorn::rw<&Self::track_indicator>(
        "track_indicator",
        "track position indicator: 3 start of track, 4 in track, 5 end of track"),
    vorn::rw<&Self::astat>("astat", "association status"),
    vorn::rw<&Self::site_tag>("site_tag", "satellite number as the observing site reported it"),
    vorn::rw<&Self::spadoc_tag>("spadoc_tag",
                                "tag number assigned by the outside cataloguing system"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- the observation type classes ------------------------------------------

// Measurement properties, with the wording of their documentation.
constexpr PyGetSetDef el = vorn::rw<&Self::el>("el", "elevation (deg)");
constexpr PyGetSetDef az = vorn::rw<&Self::az>("az", "azimuth (deg)");
constexpr PyGetSetDef el_in_degrees = vorn::rw<&Self::el>("el", "elevation in degrees");
constexpr PyGetSetDef az_in_degrees = vorn::rw<&Self::az>("az", "azimuth in degrees");
constexpr PyGetSetDef ra = vorn::rw<&Self::az>("ra", "right-ascension (deg)");
constexpr PyGetSetDef dec = vorn::rw<&Self::el>("dec", "declination (deg)");
constexpr PyGetSetDef rng = vorn::rw<&Self::rng>("rng", "range (km)");
constexpr PyGetSetDef rng_rate = vorn::rw<&Self::rng_rate>("rng_rate", "range rate (km/s)");
constexpr PyGetSetDef el_rate = vorn::rw<&Self::el_rate>("el_rate", "elevation rate (deg/s)");
constexpr PyGetSetDef az_rate = vorn::rw<&Self::az_rate>("az_rate", "azimuth rate (deg/s)");
constexpr PyGetSetDef rng_accel =
    vorn::rw<&Self::rng_accel>("rng_accel", "range acceleration (km/s^2)");
constexpr const char* position_doc =
    "position XYZ (km)\nWhether the frame is ECI or EFG is not yet decided.";
constexpr PyGetSetDef pos_efg = vorn::typed<&Self::pos, &Vector3_Type>("pos_efg", position_doc);
constexpr PyGetSetDef sensor_efg =
    vorn::typed<&Self::pos, &Vector3_Type>("sensor_efg", position_doc);

// A constructor argument after the eight common ones: the double field it is
// stored in, or none for the position (stored in `pos`).
struct measurement {
    const char* name = nullptr;
    double Self::*field = nullptr;
};

constexpr int common_count = 8;
constexpr int max_measurements = 7;

struct ob_class {
    const char* name;  // dotted module + class name
    char code;  // the obs_type its constructor records; 0: none (BaseOb's construction)
    const char* doc;
    std::array<measurement, max_measurements> args{};
    bool last_optional = false;  // the last argument defaults to 0.0
    std::array<PyGetSetDef, max_measurements + 1> getset{};
    // Filled at module load.
    PyTypeObject type{};
    vorn::signature sig{"__cinit__", 0, {}};
    PyObject* kwnames = nullptr;  // (last argument,) when it is optional: the factory's keyword

    int measurement_count() const {
        int n = 0;
        while (n < max_measurements && args[n].name) ++n;
        return n;
    }
};

constexpr measurement m_el{"el", &Self::el}, m_az{"az", &Self::az}, m_ra{"ra", &Self::az},
    m_dec{"dec", &Self::el}, m_rng{"rng", &Self::rng}, m_rng_rate{"rng_rate", &Self::rng_rate},
    m_el_rate{"el_rate", &Self::el_rate}, m_az_rate{"az_rate", &Self::az_rate},
    m_rng_accel{"rng_accel", &Self::rng_accel}, m_pos{"pos"}, m_sensor_efg{"sensor_efg"};

ob_class classes[] = {
    {"vorn.data.obs.ObType0", '0', "Type 0 Observation", {m_rng_rate}, false, {rng_rate}},
    {"vorn.data.obs.ObType1", '1', "Type 1 Observation", {m_el, m_az}, false, {el_in_degrees, az_in_degrees}},
    {"vorn.data.obs.ObType2", '2', "Type 2 Observation", {m_el, m_az, m_rng}, false, {el, az, rng}},
    {"vorn.data.obs.ObType3", '3', "Type 3 Observation", {m_el, m_az, m_rng, m_rng_rate}, false,
     {el, az, rng, rng_rate}},
    {"vorn.data.obs.ObType4", '4', "Type 4 observation\nrng_accel is not used",
     {m_el, m_az, m_rng, m_rng_rate, m_el_rate, m_az_rate, m_rng_accel}, true,
     {el, az, rng, rng_rate, el_rate, az_rate, rng_accel}},
    {"vorn.data.obs.ObType5", '5', "Type 5 Observation", {m_ra, m_dec}, false, {ra, dec}},
    {"vorn.data.obs.ObType6", '6', "Type 6 Observation", {m_rng}, false, {rng}},
    {"vorn.data.obs.ObType7", '7', "Type 7 Observation\nConverted to Type 4 Upon Entering Kelvara", {m_pos},
     false, {pos_efg}},
    {"vorn.data.obs.ObType8", '8', "Type 8 Observation\n" "Rng used for External Type M, Internal Type 18\n"
                     "Rng not used for External Type 8, Internal Type 8",
     {m_el, m_az, m_sensor_efg, m_rng}, true, {el, az, rng, sensor_efg}},
    {"vorn.data.obs.ObType9", '9', "Type 9 Observation\n" "Rng used for External Type O, Internal Type 19\n"
                     "Rng not used for External Type 9, Internal Type 9",
     {m_ra, m_dec, m_sensor_efg, m_rng}, true, {ra, dec, rng, sensor_efg}},
    {"vorn.data.obs.ObTypeM", 'M', "class ObTypeM\nType M/8 Observation\n" "Rng used for External Type M, "
                     "Internal Type 18\nRng not used for External Type 8, Internal Type 8",
     {m_el, m_az, m_sensor_efg, m_rng}, true, {el, az, rng, sensor_efg}},
    {"vorn.data.obs.ObTypeV", 0, "Type V Observation\nNot Implemented"},
    {"vorn.data.obs.ObTypeP", 0, "Type P Observation\nNot Implemented"},
    {"vorn.data.obs.ObType16", 0, "Type 16 Observation\nNot Implemented"},
    {"vorn.data.obs.ObTypeO", 0, "Type O Observation\nNot Implemented"},
};
constexpr size_t class_count = std::size(classes);

// Construction of a type class: a BaseOb record first, then the arguments
// bound, converted (common ones, then measurements in argument order), the
// position type-tested, the measurements stored and the shared fields set
// through slot 0 with the class's type character.
template <class Parse>
PyObject* construct(PyTypeObject* t, ob_class& c, Parse&& parse) {
    vorn::ref o = vorn::ref::steal(make_record(t));
    if (!o) return nullptr;
    PyObject* objs[common_count + max_measurements];
    if (!parse(c.sig, objs)) return nullptr;
    char security_classification;
    int32_t sat_number, sen_number, track_indicator, astat, site_tag, spadoc_tag;
    double time_utc;
    if (!vorn::unpack(c.sig, objs, security_classification, sat_number, sen_number, time_utc,
                      track_indicator, astat, site_tag, spadoc_tag))
        return nullptr;
    int n = c.measurement_count();
    PyObject** given = objs + common_count;
    double values[max_measurements] = {};
    for (int i = 0; i < n; ++i)
        if (c.args[i].field && given[i] && !vorn::to_double(given[i], values[i])) return nullptr;
    PyObject* pos = nullptr;
    for (int i = 0; i < n; ++i) {
        if (c.args[i].field) continue;
        if (!vorn::check_arg_type(given[i], Vector3_Type, c.args[i].name)) return nullptr;
        pos = given[i];
    }
    Self* r = rec(o.get());
    for (int i = 0; i < n; ++i)
        if (c.args[i].field) r->*c.args[i].field = values[i];
    if (pos) vorn::assign_field(r->pos, pos);
    vorn::ref done = vorn::ref::steal(r->__pyx_vtab->_set_base_data(
        r, security_classification, sat_number, sen_number, time_utc, c.code, track_indicator,
        astat, site_tag, spadoc_tag));
    if (!done) return nullptr;
    return o.release();
}

// tp_new serves Python subclasses (which inherit it); calls of the class
// itself take the vectorcall path.
template <size_t I>
PyObject* type_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    return construct(t, classes[I], [&](vorn::signature& s, PyObject** objs) {
        return vorn::parse_args(s, args, kwds, objs);
    });
}
template <size_t I>
PyObject* type_vectorcall(PyObject* t, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    return construct(reinterpret_cast<PyTypeObject*>(t), classes[I],
                     [&](vorn::signature& s, PyObject** objs) {
                         return vorn::parse_args(s, args, PyVectorcall_NARGS(nargsf), kwnames,
                                                 objs);
                     });
}

template <size_t... I>
constexpr auto constructors(std::index_sequence<I...>) {
    return std::array{std::pair<newfunc, vectorcallfunc>{type_new<I>, type_vectorcall<I>}...};
}
constexpr auto class_constructors = constructors(std::make_index_sequence<class_count>());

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
    // The native doubles by the record field each one fills.
    Self fields{};
    fields.el = el_or_dec;
    fields.az = az_or_ra;
    fields.rng = rng;
    fields.rng_rate = rng_rate;
    fields.el_rate = el_rate;
    fields.az_rate = az_rate;
    fields.rng_accel = rng_accel;

    vorn::ref held[common_count + max_measurements];
    held[0] = vorn::ref::steal(vorn::from(static_cast<int32_t>(
        static_cast<signed char>(security_classification))));
    held[1] = vorn::ref::steal(vorn::from(sat_number));
    held[2] = vorn::ref::steal(vorn::from(sen_number));
    held[3] = vorn::ref::steal(vorn::from(time_utc));
    held[4] = vorn::ref::steal(vorn::from(track_indicator));
    held[5] = vorn::ref::steal(vorn::from(astat));
    held[6] = vorn::ref::steal(vorn::from(site_tag));
    held[7] = vorn::ref::steal(vorn::from(spadoc_tag));
    int n = c->measurement_count();
    PyObject* position = pos ? reinterpret_cast<PyObject*>(pos) : Py_None;
    for (int i = 0; i < n; ++i) {
        const measurement& m = c->args[i];
        held[common_count + i] =
            m.field ? vorn::ref::steal(vorn::from(fields.*m.field)) : vorn::ref::borrow(position);
    }
    PyObject* args[common_count + max_measurements];
    for (int i = 0; i < common_count + n; ++i) {
        if (!held[i]) return nullptr;
        args[i] = held[i].get();
    }
    size_t positional = common_count + n - (c->last_optional ? 1 : 0);
    vorn::ref made = vorn::ref::steal(PyObject_Vectorcall(
        reinterpret_cast<PyObject*>(&c->type), args, positional, c->last_optional ? c->kwnames : nullptr));
    if (!made) return nullptr;
    Self* r = rec(made.get());
    vorn::ref done = vorn::ref::steal(r->__pyx_vtab->set_sighting_tag(r, key));
    if (!done) return nullptr;
    return reinterpret_cast<BaseOb*>(made.release());
}
static_assert(std::is_same_v<decltype(&CreateObservationFromFields), CreateObservationFromFields_t>);

// ---- module ----------------------------------------------------------------

struct imported {
    const char* module;
    const char* name;
    size_t size;
    PyTypeObject** keep = nullptr;
};

// The vector package, the six buffers and the two key classes, layouts
// checked; of these the records use Vector3, DoubleDataBuffer128 and ObsKey.
int import_classes() {
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    const imported list[] = {
        {"vorn.data.double_data_buffer", "DoubleDataBuffer100", sizeof(DoubleDataBuffer100)},
        {"vorn.data.double_data_buffer", "DoubleDataBuffer128", sizeof(DoubleDataBuffer128),
         &Buffer128_Type},
        {"vorn.data.double_data_buffer", "DoubleDataBuffer200", sizeof(DoubleDataBuffer200)},
        {"vorn.data.double_data_buffer", "DoubleDataBuffer256", sizeof(DoubleDataBuffer256)},
        {"vorn.data.double_data_buffer", "DoubleDataBuffer512", sizeof(DoubleDataBuffer512)},
        {"vorn.data.double_data_buffer", "DoubleDataBuffer1000", sizeof(DoubleDataBuffer1000)},
        {"vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey)},
        {"vorn.data.keys.sighting_tag", "ObsKey", sizeof(ObsKey), &ObsKey_Type},
    };
    for (const imported& i : list) {
        PyTypeObject* t = vorn::import_class(i.module, i.name, i.size);
        if (!t) return -1;
        if (i.keep) *i.keep = t;
    }
    return 0;
}

int add_type_class(PyObject* m, size_t index) {
    ob_class& c = classes[index];
    int n = c.measurement_count();
    c.sig.count = common_count + n;
    c.sig.required = c.sig.count - (c.last_optional ? 1 : 0);
    const char* common[] = {"security_classification", "sat_number", "sen_number",
                            "time_utc", "track_indicator", "astat", "site_tag", "spadoc_tag"};
    for (int i = 0; i < common_count; ++i) c.sig.names[i] = common[i];
    for (int i = 0; i < n; ++i) c.sig.names[common_count + i] = c.args[i].name;
    if (c.last_optional) {
        c.kwnames = Py_BuildValue("(O)", vorn::intern(c.args[n - 1].name));
        if (!c.kwnames) return -1;
    }
    auto [tp_new, vectorcall] = class_constructors[index];
    return vorn::define_class(m, c.type,
                              {.name = c.name,
                               .size = sizeof(Self),
                               .doc = c.doc,
                               .base = &BaseOb_Type,
                               .new_ = c.code ? tp_new : base_new,
                               .vectorcall = c.code ? vectorcall : base_vectorcall,
                               .dealloc = dealloc,
                               .traverse = traverse,
                               .clear = clear,
                               .getset = c.getset.data(),
                               .table = &table,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

int exec(PyObject* m) {
    if (import_classes() < 0) return -1;
    table = {set_base_data, set_sighting_tag};
    if (vorn::define_class(m, BaseOb_Type,
                           {.name = "vorn.data.obs.BaseOb",
                            .size = sizeof(Self),
                            .doc = "Observation record: every field of an observation as the "
                                   "native observation library exchanges it, whatever its type.",
                            .new_ = base_new,
                            .vectorcall = base_vectorcall,
                            .dealloc = dealloc,
                            .traverse = traverse,
                            .clear = clear,
                            .getset = base_getset,
                            .table = &table,
                            .refuse_pickling = vorn::nontrivial_cinit}) < 0)
        return -1;
    for (size_t i = 0; i < class_count; ++i)
        if (add_type_class(m, i) < 0) return -1;
    return vorn::export_function(m, "CreateObservationFromFields",
                                 reinterpret_cast<void*>(CreateObservationFromFields),
                                 CreateObservationFromFields_sig);
}

}  // namespace

VORN_MODULE(obs, "vorn.data.obs", exec)
