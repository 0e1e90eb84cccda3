// Records: extension classes whose instances are plain native storage that
// native calls read or fill in place. A record is described by ONE const
// field table; define_record makes from it
//   - the properties (getters and setters with the package's conversions),
//   - the constructor, positional and keyword, for calls of the class itself
//     (vectorcall) and for __new__ and Python subclasses (tp_new), with the
//     class's text signature,
//   - tp_traverse, tp_clear and tp_dealloc for its object fields,
//   - the pickle state and its checksum text, when the record pickles.
// What it computes (parameters, initial values, object members, pickle
// member text) it keeps in the record's `record_class`, never in the
// description.
//
// Worked example: a record of scalar fields, one text, one typed object and
// an inline array with named elements.
//
//   struct Sample {
//       PyObject_HEAD
//       Sample_table* __pyx_vtab;      // only with `.table`
//       int32_t number;
//       char classification;
//       PyObject* name;
//       double epoch, drag;
//       PyObject* pos;
//       double elements[6];
//   };
//   const vorn::field sample_fields[] = {
//       {"number", &Sample::number, "Satellite number"},
//       vorn::field{"classification", &Sample::classification, "U, C or S"}.init(85),
//       vorn::field{"name", &Sample::name, "Name"}.text().init(""),
//       {"epoch", &Sample::epoch, "Epoch (days since 1950 UTC)"},
//       {"drag", &Sample::drag, "Drag term"},
//       vorn::field{"pos", &Sample::pos, "Position (km)"}.typed<&Vector3_Type>().init(&default_pos),
//       vorn::field{"elements", &Sample::elements, "The six elements"},   // a view
//       {"a", &Sample::elements, 0, "Semi-major axis (km)"},               // element 0
//       {"ecc", &Sample::elements, 1, "Eccentricity"},
//   };
//   // in the header, its one slot and its identity: VORN_TABLE_SLOTS(Sample_table,
//   //     VORN_SLOT(Sample_table, data_ptr)) VORN_CLASS(Sample, ..., Sample_table)
//   const vorn::record_spec sample{.name = VORN_CLASS_NAME(Sample), .size = sizeof(Sample),
//                                  .fields = sample_fields, .read_only = true,
//                                  .table = &sample_table,
//                                  .describe = vorn::table_slots<Sample_table>::describe};
//   exec:  return vorn::define_record<sample>(m, Sample_Type);
//
// which is Sample(number=0, classification=85, name='', epoch=0.0, drag=0.0,
// pos=..., a=0.0, ecc=0.0): every scalar entry is a constructor parameter,
// in table order (arrays and `.not_arg()` entries are not; a `.hidden()`
// entry is a parameter without a property), and its initial value is the
// default the signature shows (`...` for an object that has no literal). A
// `char` field is a character code read as the 1-character str chr() gives.
// A record of thirty properties and three arrays is thirty-three lines of
// such a table.
//
// Construction, in this order: the arguments are bound (count, missing,
// keywords, as `parse_args`); they are taken by `take_arguments` (numbers
// converted, then texts and objects type-tested, each in parameter order);
// only then is the instance allocated, every field given its initial value
// (the base record's first) and the parameters stored. The first failure
// ends the construction and no instance is left.
#pragma once
#include <Python.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>
#include "vorn/runtime/types.hpp"
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/kinds.hpp"
#include "vorn/runtime/params.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/props.hpp"
#include "vorn/runtime/table.hpp"

namespace vorn {

enum class access : uint8_t { record_default, read_only, hidden };

namespace detail {
// A field is a double, an int32_t, a char (a code read as the 1-character str
// chr() gives), or a PyObject* (an object, of a class when `type` is set; or
// a text: exactly a str, or None).
template <class T> constexpr value_kind field_kind() {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, char> || std::is_same_v<T, PyObject*>,
                  "record fields are double, int32_t, char or PyObject*");
    return kind_of<T>();
}
// An inline array is seen through a typed view of doubles or int32s.
template <class E> constexpr value_kind array_kind() {
    static_assert(std::is_same_v<E, double> || std::is_same_v<E, int32_t>,
                  "an inline array of a record holds doubles or int32s");
    return kind_of<E>();
}
}  // namespace detail

// A field's value in a new record (zero, or None for an object, when none).
struct initial {
    enum class source : uint8_t { none, number, text, shared, fresh } from = source::none;
    union {
        double number;                   // exact for integers up to 2**53
        const char* text;
        PyObject** shared;               // one object for every record (module-owned)
        PyTypeObject* (*fresh)();        // a new instance of this class per record
    };
    initial() : number(0) {}
};

// One entry of a record's table: a field (or one element of an inline array)
// with its property, its part in construction and in the pickle state.
struct field {
    const char* name = nullptr;      // property and parameter name
    const char* doc = nullptr;
    Py_ssize_t offset = -1;          // -1: a parameter without a field (see `finish`)
    Py_ssize_t count = 1;            // >1: an inline array (a view property)
    value_kind kind = value_kind::f64;
    vorn::access access = access::record_default;
    bool arg = true;                 // a constructor parameter (scalars only)
    PyTypeObject* (*type)() = nullptr;  // objects: the accepted class (or None)
    const char* member = nullptr;    // pickle member name; null: not in the state
    initial value;

    field() = default;
    // A field of the record's struct; its kind follows the member's type.
    template <class C, class T>
    field(const char* name, T C::*m, const char* doc = nullptr)
        : name(name), doc(doc), offset(offset_of(m)) {
        if constexpr (std::is_array_v<T>) {
            kind = detail::array_kind<std::remove_extent_t<T>>();
            count = static_cast<Py_ssize_t>(std::extent_v<T>);
            arg = false;
        } else {
            kind = detail::field_kind<T>();
        }
    }
    // Element `index` of an inline array member.
    template <class C, class E, size_t N>
    field(const char* name, E (C::*m)[N], size_t index, const char* doc = nullptr)
        : name(name), doc(doc), offset(offset_of(m) + static_cast<Py_ssize_t>(index * sizeof(E))),
          kind(detail::field_kind<E>()) {}

    field ro() const { field f = *this; f.access = access::read_only; return f; }
    // No property (a field only constructed, cleared or pickled).
    field hidden() const { field f = *this; f.access = access::hidden; return f; }
    field not_arg() const { field f = *this; f.arg = false; return f; }
    field text() const { field f = *this; f.kind = value_kind::text; return f; }
    // An instance of `Class` (`&Static_Type`, or `&Imported_Type` filled at
    // module init) or None.
    template <auto Class> field typed() const {
        field f = *this; f.type = &detail::class_of<Class>; return f;
    }
    field init(double v) const { field f = *this; f.value.from = initial::source::number; f.value.number = v; return f; }
    field init(int v) const { return init(static_cast<double>(v)); }
    field init(const char* s) const { field f = *this; f.value.from = initial::source::text; f.value.text = s; return f; }
    field init(PyObject** shared_object) const {
        field f = *this; f.value.from = initial::source::shared; f.value.shared = shared_object; return f;
    }
    template <auto Class> field init_new() const {
        field f = *this; f.value.from = initial::source::fresh; f.value.fresh = &detail::class_of<Class>; return f;
    }
    // In the pickle state, under `member` (the checksum text's name).
    field state(const char* member_name) const { field f = *this; f.member = member_name; return f; }
};

// A constructor parameter that is no field: its converted value goes to the
// record's `finish` function.
template <class T> field finish_arg(const char* name) {
    field f;
    f.name = name;
    f.kind = detail::field_kind<T>();
    f.access = access::hidden;
    return f;
}

// A converted parameter value, as `finish` receives it.
union arg_value {
    double f64;
    int32_t i32;
    char chr;
    PyObject* obj;   // borrowed (objects and texts as given)
};

enum class construction : uint8_t {
    from_args,       // the table's parameters
    ignoring_args,   // any arguments accepted and ignored; fields take their initial values
    inherited,       // the base class's construction (a record that only adds properties)
};

// What a module writes about a record; define_record reads it and never
// changes it.
struct record_spec {
    const char* name;                 // dotted module + class name
    size_t size;                      // sizeof the instance struct
    const char* doc = nullptr;
    std::span<const field> fields;
    construction construct = construction::from_args;
    bool read_only = false;           // access of entries that do not say
    int required = 0;                 // leading parameters without a default
    const record_spec* base = nullptr;  // a record of this module it derives from
    PyTypeObject** base_type = nullptr; // or an imported class (construction inherited)
    void* table = nullptr;            // method table (at the start, after the header)
    describe_table describe = nullptr;  // the description of its slots (table.hpp)
    PyMethodDef* methods = nullptr;
    int (*ready)(PyTypeObject*) = nullptr;  // the methods' readiness (class_methods)
    // After the fields are stored: the parameters' values in parameter order
    // (defaults for absent ones); 0, or -1 with an exception set.
    int (*finish)(PyObject* self, const arg_value* values) = nullptr;
    int32_t checksum = 0;             // with `unpickle`: pickles by checksum
    const char* unpickle = nullptr;   // name of the module's reconstruction function
};

// What define_record computes from a record_spec, kept for the life of the
// class: one per record class.
struct record_class {
    // Where a parameter is stored: its field's offset (-1: none) and kind.
    struct slot {
        Py_ssize_t offset;
        value_kind kind;
    };
    const record_spec* spec = nullptr;
    const record_class* base = nullptr;   // the base record's, when it is one of this module
    PyTypeObject* type = nullptr;
    void* table = nullptr;                // its own, or the base record's
    // The constructor: its parameters (as take_arguments and the text
    // signature see them), where each is stored, and its argument binding.
    std::vector<param> params;
    int nparams = 0;
    std::vector<slot> slots;
    std::vector<const field*> param_fields;
    std::vector<std::string> defaults;    // the texts params[i].default_text points into
    std::vector<const char*> names;
    mutable std::optional<signature> sig;   // interns its names at first use
    // Entries whose initial value is not the zero a new instance holds
    // (objects, non-zero numbers, texts), the base record's first, and the
    // parameter that sets each (or -1).
    std::vector<const field*> inits;
    std::vector<int> init_param;
    bool inits_can_fail = false;          // some initial value is made (and can fail)
    std::vector<object_member> members;
    object_fields objects{};
    std::vector<PyGetSetDef> getset;
    std::vector<PyMethodDef> methods;
    std::string pickle_members;
    pickle_spec pickle{};
    std::string inherited_signature;      // construction inherited: the base class's
    record_class* next = nullptr;         // the records defined so far
};

// The most parameters a record's constructor takes.
inline constexpr int max_record_params = 40;

// The generic parts, bound to one record class by define_record.
int make_record(PyObject* module, record_class& c, const record_spec& s, PyTypeObject& type,
                newfunc new_, vectorcallfunc vc, destructor dealloc, traverseproc traverse,
                inquiry clear, PyMethodDef* pickle_methods, PyMethodDef* unpickle_def);
PyObject* construct_record(const record_class& c, PyTypeObject* type, PyObject* const* args,
                           Py_ssize_t nargs, PyObject* kwnames, PyObject* kwds);
PyObject* record_state(const record_class& c, PyObject* self);
PyObject* install_table(const record_class& c, PyObject* self);
bool record_set_members(const record_class& c, PyObject* self, PyObject* state);

template <const record_spec& S>
struct record_slots {
    static inline record_class made;

    static PyObject* new_(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        return construct_record(made, t, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args),
                                nullptr, kwds);
    }
    static PyObject* vectorcall(PyObject* t, PyObject* const* args, size_t nargsf,
                                PyObject* kwnames) {
        return construct_record(made, reinterpret_cast<PyTypeObject*>(t), args,
                                PyVectorcall_NARGS(nargsf), kwnames, nullptr);
    }
    // A record that only adds to its base builds through the base's
    // construction and then installs its own table.
    static PyObject* inherited_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        return install_table(made, made.type->tp_base->tp_new(t, args, kwds));
    }
    static PyObject* inherited_vectorcall(PyObject* t, PyObject* const* args, size_t nargsf,
                                          PyObject* kwnames) {
        return install_table(made, made.type->tp_base->tp_vectorcall(t, args, nargsf, kwnames));
    }
    using life = lifecycle<made.objects>;
    static PyObject* get_state(PyObject* self) { return record_state(made, self); }
    static bool set_members(PyObject* self, PyObject* state) {
        return record_set_members(made, self, state);
    }
    static pickle_spec& spec() { return made.pickle; }
    using pickling = pickling_methods<record_slots>;
};

// Make the record class `type` from S and add it to the module.
template <const record_spec& S>
int define_record(PyObject* module, PyTypeObject& type) {
    using R = record_slots<S>;
    R::made.pickle.get_state = R::get_state;
    R::made.pickle.set_members = R::set_members;
    bool inherited = S.construct == construction::inherited;
    return make_record(module, R::made, S, type, inherited ? R::inherited_new : R::new_,
                       inherited ? R::inherited_vectorcall : R::vectorcall, R::life::dealloc,
                       R::life::traverse, R::life::clear, R::pickling::pair,
                       &R::pickling::unpickle_def);
}

// What define_record computed for S (its parameters, for one).
template <const record_spec& S>
const record_class& record_class_of() {
    return record_slots<S>::made;
}

// ---- helpers for classes outside the field tables --------------------------

struct table_object {
    PyObject_HEAD
    void* vtab;
};

// A new zero-filled instance of `t` with its table pointer set.
inline PyObject* new_with_table(PyTypeObject* t, void* table) {
    PyObject* o = t->tp_alloc(t, 0);
    if (o) reinterpret_cast<table_object*>(o)->vtab = table;
    return o;
}

// tp_new of a class whose construction takes no arguments: any given are
// ignored. `Fill`, when given, sets the initial contents.
template <auto* Table, void (*Fill)(PyObject*) = nullptr>
PyObject* new_ignoring_args(PyTypeObject* t, PyObject*, PyObject*) {
    PyObject* o = new_with_table(t, Table);
    if constexpr (Fill != nullptr) {
        if (o) Fill(o);
    }
    return o;
}

}  // namespace vorn
