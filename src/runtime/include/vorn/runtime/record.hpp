// Records: extension classes whose instances are plain native storage that
// native calls read or fill in place. A record is described by ONE field
// table; the runtime makes from it
//   - the properties (getters and setters with the package's conversions),
//   - the constructor, positional and keyword, for calls of the class itself
//     (vectorcall) and for __new__ and Python subclasses (tp_new),
//   - tp_traverse, tp_clear and tp_dealloc for its object fields,
//   - the pickle state and its checksum text, when the record pickles.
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
//   vorn::field sample_fields[] = {
//       {"number", &Sample::number, "Satellite number"},
//       vorn::field{"classification", &Sample::classification, "U, C or S"}.letter().init(85),
//       vorn::field{"name", &Sample::name, "Name"}.text().init(""),
//       {"epoch", &Sample::epoch, "Epoch (days since 1950 UTC)"},
//       {"drag", &Sample::drag, "Drag term"},
//       vorn::field{"pos", &Sample::pos, "Position (km)"}.typed(&Vector3_Type).init(&default_pos),
//       vorn::field{"elements", &Sample::elements, "The six elements"},   // a view
//       {"a", &Sample::elements, 0, "Semi-major axis (km)"},               // element 0
//       {"ecc", &Sample::elements, 1, "Eccentricity"},
//   };
//   vorn::record_spec sample{.name = "vorn.data.sample.Sample", .size = sizeof(Sample),
//                            .fields = sample_fields, .read_only = true};
//   exec:  return vorn::define_record<sample>(m, Sample_Type);
//
// which is Sample(number=0, classification=85, name='', epoch=0.0, drag=0.0,
// pos=<default>, a=0.0, ecc=0.0): every scalar entry is a constructor
// parameter, in table order (arrays and `.not_arg()` entries are not; a
// `.hidden()` entry is a parameter without a property). A record of thirty properties and three arrays is thirty-three
// lines of such a table.
//
// Construction, in this order: the arguments are bound (count, missing,
// keywords, as `parse_args`); every given value is converted in parameter
// order (numbers); then texts and objects are type-tested in parameter order;
// only then is the instance allocated, its object fields set to None, every
// field given its initial value (the base record's first) and the parameters
// stored. The first failure ends the construction and no instance is left.
#pragma once
#include <Python.h>
#include <cstdint>
#include <span>
#include <type_traits>
#include "vorn/runtime/types.hpp"
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/props.hpp"

namespace vorn {

enum class field_kind : uint8_t {
    f64, i32, i64, chr,   // numbers (chr: an 8-bit signed code, read as an int)
    letter,               // an 8-bit code read as the 1-character str chr() gives
    text,                 // PyObject*: exactly a str, or None
    object,               // PyObject*: an object, of a class when `type` is set
    fixed_text,           // char[count]: ASCII text, NUL-padded
};

enum class access : uint8_t { record_default, read_only, read_write, hidden };

namespace detail {
template <class T> constexpr field_kind kind_of() {
    if constexpr (std::is_same_v<T, double>) return field_kind::f64;
    else if constexpr (std::is_same_v<T, int32_t>) return field_kind::i32;
    else if constexpr (std::is_same_v<T, int64_t>) return field_kind::i64;
    else if constexpr (std::is_same_v<T, char>) return field_kind::chr;
    else {
        static_assert(std::is_same_v<T, PyObject*>, "record fields are double, int32_t, int64_t, char or PyObject*");
        return field_kind::object;
    }
}
}  // namespace detail

// One entry of a record's table: a field (or one element of an inline array)
// with its property, its part in construction and in the pickle state.
struct field {
    const char* name = nullptr;      // property and parameter name
    Py_ssize_t offset = -1;          // -1: a parameter without a field (see `finish`)
    field_kind kind = field_kind::f64;
    Py_ssize_t count = 1;            // >1: an inline array (a view property), or the text width
    const char* doc = nullptr;
    vorn::access access = access::record_default;
    bool arg = true;                 // a constructor parameter (scalars only)
    bool none_ok = true;             // objects and texts
    bool to_none = true;             // objects: tp_clear stores None (else null)
    const char* member = nullptr;    // pickle member name; null: not in the state
    PyTypeObject** type = nullptr;   // objects: the accepted class (read when used)
    double real = 0;                 // initial values
    int64_t integer = 0;
    const char* str = nullptr;
    PyObject** shared = nullptr;     // one object shared by every record (module-owned)
    PyTypeObject** fresh = nullptr;  // a new instance of this class per record

    field() = default;
    // A field of the record's struct; its kind follows the member's type.
    template <class C, class T>
    field(const char* name, T C::*m, const char* doc = nullptr)
        : name(name), offset(offset_of(m)), doc(doc) {
        if constexpr (std::is_array_v<T>) {
            kind = detail::kind_of<std::remove_extent_t<T>>();
            count = static_cast<Py_ssize_t>(std::extent_v<T>);
            arg = false;
        } else {
            kind = detail::kind_of<T>();
        }
    }
    // Element `index` of an inline array member.
    template <class C, class E, size_t N>
    field(const char* name, E (C::*m)[N], size_t index, const char* doc = nullptr)
        : name(name), offset(offset_of(m) + static_cast<Py_ssize_t>(index * sizeof(E))),
          kind(detail::kind_of<E>()), doc(doc) {}

    field ro() const { field f = *this; f.access = access::read_only; return f; }
    field rw() const { field f = *this; f.access = access::read_write; return f; }
    // No property (a field only constructed, cleared or pickled).
    field hidden() const { field f = *this; f.access = access::hidden; return f; }
    field not_arg() const { field f = *this; f.arg = false; return f; }
    field letter() const { field f = *this; f.kind = field_kind::letter; return f; }
    field text() const { field f = *this; f.kind = field_kind::text; return f; }
    // char[N] read and written as text.
    field fixed_text() const { field f = *this; f.kind = field_kind::fixed_text; f.arg = true; return f; }
    field typed(PyTypeObject** t, bool none_ok = true) const {
        field f = *this; f.type = t; f.none_ok = none_ok; return f;
    }
    field clear_to_null() const { field f = *this; f.to_none = false; return f; }
    field init(double v) const { field f = *this; f.real = v; f.integer = static_cast<int64_t>(v); return f; }
    field init(int v) const { return init(static_cast<int64_t>(v)); }
    field init(int64_t v) const { field f = *this; f.integer = v; f.real = static_cast<double>(v); return f; }
    field init(const char* s) const { field f = *this; f.str = s; return f; }
    field init(PyObject** shared_object) const { field f = *this; f.shared = shared_object; return f; }
    field init_new(PyTypeObject** t) const { field f = *this; f.fresh = t; return f; }
    // In the pickle state, under `member` (the checksum text's name).
    field state(const char* member_name) const { field f = *this; f.member = member_name; return f; }
};

// A constructor parameter that is no field: its converted value goes to the
// record's `finish` function.
template <class T> field param(const char* name) {
    field f;
    f.name = name;
    f.kind = detail::kind_of<T>();
    f.access = access::hidden;
    return f;
}

// A converted parameter value, as `finish` receives it.
union arg_value {
    double f64;
    int64_t i64;
    int32_t i32;
    char chr;
    PyObject* obj;   // borrowed (objects, texts and fixed texts as given)
};

enum class construction : uint8_t {
    from_args,       // the table's parameters
    ignoring_args,   // any arguments accepted and ignored; fields take their initial values
    inherited,       // the base class's construction (a record that only adds properties)
};

struct record_spec {
    const char* name;                 // dotted module + class name
    size_t size;                      // sizeof the instance struct
    const char* doc = nullptr;
    std::span<field> fields;
    construction construct = construction::from_args;
    bool read_only = false;           // access of entries that do not say
    int required = 0;                 // leading parameters without a default
    record_spec* base = nullptr;      // a record of this module it derives from
    PyTypeObject* base_type = nullptr;  // or any other class (construction inherited)
    void* table = nullptr;            // method table (at the start, after the header)
    PyMethodDef* methods = nullptr;
    // After the fields are stored: the parameters' values in parameter order
    // (defaults for absent ones); 0, or -1 with an exception set.
    int (*finish)(PyObject* self, const arg_value* values) = nullptr;
    int32_t checksum = 0;             // with `unpickle`: pickles by checksum
    const char* unpickle = nullptr;   // name of the module's reconstruction function
    reprfunc repr = nullptr;
    bool subclassable = true;

    // Filled by define_record.
    PyTypeObject* type = nullptr;
    signature* sig = nullptr;
    field** params = nullptr;         // the parameters, in order
    int nparams = 0;
    // Entries whose initial value is not the zero a new instance holds
    // (objects, non-zero numbers, texts), the base record's first.
    const field** inits = nullptr;
    int ninits = 0;
    int* init_param = nullptr;        // the parameter that sets each, or -1
    bool inits_can_fail = false;      // some initial value is made (and can fail)
    // Parameters that are all numeric fields (and no finish step) take a
    // shorter path: their offsets and kinds, contiguous.
    struct number_slot {
        Py_ssize_t offset;
        field_kind kind;
    }* numbers = nullptr;
    object_fields objects{};
    pickle_spec pickle{};
};

// The generic parts, bound to one record description by define_record.
int prepare_record(record_spec& s);
int finish_record(PyObject* module, record_spec& s, PyTypeObject& type, newfunc new_,
                  vectorcallfunc vc, destructor dealloc, traverseproc traverse, inquiry clear,
                  PyMethodDef* pickle_methods, PyMethodDef* unpickle_def);
PyObject* construct_record(record_spec& s, PyTypeObject* type, PyObject* const* args,
                           Py_ssize_t nargs, PyObject* kwnames, PyObject* kwds);
PyObject* record_state(record_spec& s, PyObject* self);
PyObject* install_table(const record_spec& s, PyObject* self);
bool record_set_members(record_spec& s, PyObject* self, PyObject* state);

template <record_spec& S>
struct record_slots {
    static PyObject* new_(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        return construct_record(S, t, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args),
                                nullptr, kwds);
    }
    static PyObject* vectorcall(PyObject* t, PyObject* const* args, size_t nargsf,
                                PyObject* kwnames) {
        return construct_record(S, reinterpret_cast<PyTypeObject*>(t), args,
                                PyVectorcall_NARGS(nargsf), kwnames, nullptr);
    }
    // A record that only adds to its base builds through the base's
    // construction and then installs its own table.
    static PyObject* inherited_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        return install_table(S, S.type->tp_base->tp_new(t, args, kwds));
    }
    static PyObject* inherited_vectorcall(PyObject* t, PyObject* const* args, size_t nargsf,
                                          PyObject* kwnames) {
        return install_table(S, S.type->tp_base->tp_vectorcall(t, args, nargsf, kwnames));
    }
    static int traverse(PyObject* self, visitproc visit, void* arg) {
        return traverse_fields(S.objects, self, visit, arg);
    }
    static int clear(PyObject* self) {
        clear_fields(S.objects, self);
        return 0;
    }
    static void dealloc(PyObject* self) {
        if (!PyType_IS_GC(Py_TYPE(self))) {
            release_fields(S.objects, self);
            return;
        }
        PyObject_GC_UnTrack(self);
        Py_TRASHCAN_BEGIN(self, dealloc)
        release_fields(S.objects, self);
        Py_TRASHCAN_END
    }
    static PyObject* get_state(PyObject* self) { return record_state(S, self); }
    static bool set_members(PyObject* self, PyObject* state) {
        return record_set_members(S, self, state);
    }
    static PyObject* reduce(PyObject* self, PyObject*) { return pickle_reduce(S.pickle, self); }
    static PyObject* setstate(PyObject* self, PyObject* state) {
        return pickle_setstate(S.pickle, self, state);
    }
    static PyObject* unpickle(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
        static signature sig{S.unpickle, 3, {"__pyx_type", "__pyx_checksum", "__pyx_state"}};
        return pickle_unpickle(S.pickle, sig, args, nargs, kwnames);
    }
    static inline PyMethodDef pickle_methods[] = {
        {"__reduce__", reduce, METH_NOARGS, reduce_signature},
        {"__setstate__", setstate, METH_O, setstate_signature},
        {nullptr, nullptr, 0, nullptr},
    };
    static inline PyMethodDef unpickle_def{
        nullptr, fastcall(unpickle),
        METH_FASTCALL | METH_KEYWORDS, nullptr};
};

// Make the record class `type` from S and add it to the module.
template <record_spec& S>
int define_record(PyObject* module, PyTypeObject& type) {
    using R = record_slots<S>;
    S.pickle.get_state = R::get_state;
    S.pickle.set_members = R::set_members;
    if (prepare_record(S) < 0) return -1;
    newfunc new_ = R::new_;
    vectorcallfunc vc = R::vectorcall;
    if (S.construct == construction::inherited) {
        PyTypeObject* base = S.base ? S.base->type : S.base_type;
        new_ = R::inherited_new;
        vc = base && base->tp_vectorcall ? R::inherited_vectorcall : nullptr;
    }
    return finish_record(module, S, type, new_, vc, R::dealloc, R::traverse, R::clear,
                         R::pickle_methods, &R::unpickle_def);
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

// Convert the optional double arguments `objs[0..n)` left to right into
// `out` (absent ones stay as they are).
inline bool doubles_from_args(PyObject** objs, double* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (objs[i] && !to_double(objs[i], out[i])) return false;
    return true;
}

// tp_new of a class built from N optional doubles (0.0 when absent) stored in
// N consecutive double fields starting at `First`.
template <auto* Table, signature* Sig, auto First, size_t N>
PyObject* new_from_doubles(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* objs[N];
    double values[N] = {};
    if (!parse_args(*Sig, args, kwds, objs) || !doubles_from_args(objs, values, N)) return nullptr;
    PyObject* o = new_with_table(t, Table);
    if (o) {
        using S = detail::cls_of<First>;
        double* fields = &(reinterpret_cast<S*>(o)->*First);
        for (size_t i = 0; i < N; ++i) fields[i] = values[i];
    }
    return o;
}

}  // namespace vorn
