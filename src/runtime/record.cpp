#include "vorn/runtime/record.hpp"
#include <cstring>
#include <new>
#include "vorn/runtime/barrier.hpp"
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/view.hpp"

namespace vorn {

namespace {

char* at(PyObject* self, Py_ssize_t offset) { return reinterpret_cast<char*>(self) + offset; }
PyObject*& object_at(PyObject* self, Py_ssize_t offset) {
    return *reinterpret_cast<PyObject**>(at(self, offset));
}
template <class T> T& value_at(PyObject* self, Py_ssize_t offset) {
    return *reinterpret_cast<T*>(at(self, offset));
}
const field& entry(void* closure) { return *static_cast<const field*>(closure); }

bool is_object(value_kind k) { return k == value_kind::text || k == value_kind::object; }
bool is_array(const field& f) { return f.count > 1; }

// Inline arrays hold doubles or int32s (field::array_kind).
size_t element_size(value_kind k) { return k == value_kind::f64 ? sizeof(double) : sizeof(int32_t); }

template <class T> bool convert_into(PyObject* o, void* slot) { return to(o, *static_cast<T*>(slot)); }

int refuse_delete() {
    PyErr_SetString(PyExc_NotImplementedError, "__del__");
    return -1;
}

// ---- values shared by setters, constructor and pickle state ----------------

// Store a converted (or, for objects, tested) value.
void store(PyObject* self, Py_ssize_t offset, value_kind kind, const arg_value& v) {
    switch (kind) {
        case value_kind::f64: value_at<double>(self, offset) = v.f64; break;
        case value_kind::i32: value_at<int32_t>(self, offset) = v.i32; break;
        case value_kind::chr: value_at<char>(self, offset) = v.chr; break;
        default: assign_field(object_at(self, offset), v.obj); break;
    }
}

PyObject* read(PyObject* self, Py_ssize_t offset, value_kind kind) {
    switch (kind) {
        case value_kind::f64: return from(value_at<double>(self, offset));
        case value_kind::i32: return from(value_at<int32_t>(self, offset));
        case value_kind::chr:
            // chr() of the signed code: a negative one raises chr's ValueError.
            return PyUnicode_FromOrdinal(static_cast<signed char>(value_at<char>(self, offset)));
        default: {
            PyObject* o = object_at(self, offset);
            return Py_NewRef(o ? o : Py_None);
        }
    }
}

// ---- properties -------------------------------------------------------------

PyObject* get_field(PyObject* self, void* closure) {
    const field& f = entry(closure);
    return read(self, f.offset, f.kind);
}

int set_field(PyObject* self, PyObject* v, void* closure) {
    const field& f = entry(closure);
    if (!v) return refuse_delete();
    arg_value x;
    switch (f.kind) {
        case value_kind::f64: if (!to_double(v, x.f64)) return -1; break;
        case value_kind::i32: if (!to_int32(v, x.i32)) return -1; break;
        case value_kind::chr: if (!to_char(v, x.chr)) return -1; break;
        case value_kind::text: if (!check_str_or_none(v)) return -1; x.obj = v; break;
        case value_kind::object:
            if (f.type && !check_set_type(v, f.type())) return -1;
            x.obj = v;
            break;
        default:  // no field is of another kind (field::field_kind)
            PyErr_SetString(PyExc_SystemError, "a field of no field kind");
            return -1;
    }
    store(self, f.offset, f.kind, x);
    return 0;
}

// Inline arrays hold doubles or int32s (field::array_kind).
PyObject* get_view(PyObject* self, void* closure) {
    const field& f = entry(closure);
    if (f.kind == value_kind::f64) return make_view(self, &value_at<double>(self, f.offset), f.count);
    return make_view(self, &value_at<int32_t>(self, f.offset), f.count);
}

// ---- initial values ---------------------------------------------------------

arg_value initial_number(const field& f) {
    arg_value v;
    double x = f.value.from == initial::source::number ? f.value.number : 0.0;
    switch (f.kind) {
        case value_kind::f64: v.f64 = x; break;
        case value_kind::i32: v.i32 = static_cast<int32_t>(x); break;
        case value_kind::chr: v.chr = static_cast<char>(x); break;
        default: v.obj = nullptr; break;
    }
    return v;
}

// The initial object of an object field, as a new reference (None when it
// has none); null with an exception set.
PyObject* initial_object(const field& f) {
    switch (f.value.from) {
        case initial::source::shared: {
            PyObject* o = *f.value.shared;
            return Py_NewRef(o ? o : Py_None);
        }
        case initial::source::fresh:
            return PyObject_CallNoArgs(reinterpret_cast<PyObject*>(f.value.fresh()));
        case initial::source::text: return PyUnicode_FromString(f.value.text);
        default: return Py_NewRef(Py_None);
    }
}

// Whether a field needs setting in a new (zero-filled) instance.
bool needs_init(const field& f) {
    if (f.offset < 0) return false;
    if (is_object(f.kind)) return true;
    return !is_array(f) && f.value.from == initial::source::number && f.value.number != 0;
}

// Every initial value in table order, the base's first; those of the given
// parameters (`given[0..count)`) are left to the parameters.
bool initialise(const record_class& c, PyObject* self, PyObject* const* given, Py_ssize_t count) {
    // A failure half-way must leave a releasable instance: every object
    // field None first, when an initial value can fail at all.
    if (c.inits_can_fail) {
        for (const field* f : c.inits)
            if (is_object(f->kind) && !object_at(self, f->offset))
                object_at(self, f->offset) = Py_NewRef(Py_None);
    }
    for (size_t i = 0; i < c.inits.size(); ++i) {
        int p = c.init_param[i];
        if (p >= 0 && p < count && given[p]) continue;
        const field& f = *c.inits[i];
        if (is_object(f.kind)) {
            PyObject* o = initial_object(f);
            if (!o) return false;
            replace_field(object_at(self, f.offset), o);
        } else {
            store(self, f.offset, f.kind, initial_number(f));
        }
    }
    return true;
}

}  // namespace

// ---- construction -------------------------------------------------------------

namespace {

// Give absent parameters their defaults (objects: the field's value) and run
// the record's finish step; false with the exception set. Out of line: most
// records have none, and their construction stays short.
[[gnu::noinline]] bool run_finish(const record_class& c, PyObject* self, PyObject* const* given,
                                  Py_ssize_t count, arg_value* values) {
    for (size_t i = 0; i < c.params.size(); ++i) {
        if (static_cast<Py_ssize_t>(i) < count && given[i]) continue;
        const field& f = *c.param_fields[i];
        if (!is_object(f.kind))
            values[i] = initial_number(f);
        else
            values[i].obj = f.offset >= 0 ? object_at(self, f.offset) : Py_None;
    }
    return guarded([&] { return c.spec->finish(self, values); }, -1) == 0;
}

}  // namespace

PyObject* construct_record(const record_class& c, PyTypeObject* type, PyObject* const* args,
                           Py_ssize_t nargs, PyObject* kwnames, PyObject* kwds) {
    PyObject* objs[max_record_params];
    arg_value values[max_record_params];
    // Positional arguments within the count are taken where they lie.
    PyObject* const* given = args;
    Py_ssize_t count = nargs;
    const record_spec& s = *c.spec;
    if (s.construct == construction::from_args) {
        const Py_ssize_t n = c.nparams;
        Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : kwds ? PyDict_GET_SIZE(kwds) : 0;
        if (nkw || nargs > n || nargs < s.required) {
            // Keywords, or a count error to report.
            if (!(kwnames ? parse_args(*c.sig, args, nargs, kwnames, objs)
                          : parse_args_dict(*c.sig, args, nargs, kwds, objs)))
                return nullptr;
            given = objs;
            count = n;
        }
        if (!take_arguments(c.params.data(), static_cast<int>(count), given,
                            [&values](int i) { return static_cast<void*>(&values[i]); }))
            return nullptr;
    } else {
        count = 0;
    }
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) return nullptr;
    if (void* table = c.table) reinterpret_cast<table_object*>(self)->vtab = table;
    if (!c.inits.empty() && !initialise(c, self, given, count)) {
        Py_DECREF(self);
        return nullptr;
    }
    // (Local: the stores below could otherwise alias the table.)
    const record_class::slot* slots = c.slots.data();
    for (Py_ssize_t i = 0; i < count; ++i)
        if (given[i] && slots[i].offset >= 0) store(self, slots[i].offset, slots[i].kind, values[i]);
    if (s.finish && !run_finish(c, self, given, count, values)) {
        Py_DECREF(self);
        return nullptr;
    }
    return self;
}

PyObject* install_table(const record_class& c, PyObject* self) {
    if (self && c.spec->table) reinterpret_cast<table_object*>(self)->vtab = c.spec->table;
    return self;
}

// ---- pickle state ---------------------------------------------------------------

PyObject* record_state(const record_class& c, PyObject* self) {
    ref state = ref::steal(PyTuple_New(c.pickle.count));
    if (!state) return nullptr;
    Py_ssize_t k = 0;
    for (const field& f : c.spec->fields) {
        if (!f.member) continue;
        PyObject* item;
        if (is_array(f)) {
            ref list = ref::steal(PyList_New(f.count));
            if (!list) return nullptr;
            auto size = static_cast<Py_ssize_t>(element_size(f.kind));
            for (Py_ssize_t i = 0; i < f.count; ++i) {
                PyObject* x = read(self, f.offset + i * size, f.kind);
                if (!x) return nullptr;
                PyList_SET_ITEM(list.get(), i, x);
            }
            item = list.release();
        } else if (f.kind == value_kind::chr) {
            // The code itself, as the setter takes it back.
            item = from(value_at<char>(self, f.offset));
        } else {
            item = read(self, f.offset, f.kind);
        }
        if (!item) return nullptr;
        PyTuple_SET_ITEM(state.get(), k++, item);
    }
    return state.release();
}

bool record_set_members(const record_class& c, PyObject* self, PyObject* state) {
    Py_ssize_t k = 0;
    for (const field& f : c.spec->fields) {
        if (!f.member) continue;
        PyObject* item = state_item(state, k++);
        if (!item) return false;
        if (is_array(f)) {
            // Converted into scratch first: a bad item changes nothing.
            size_t size = element_size(f.kind);
            void* scratch = PyMem_Malloc(static_cast<size_t>(f.count) * size);
            if (!scratch) {
                PyErr_NoMemory();
                return false;
            }
            bool ok = assign_array_items(
                item, f.count, scratch, size,
                f.kind == value_kind::f64 ? convert_into<double> : convert_into<int32_t>);
            if (ok) std::memcpy(at(self, f.offset), scratch, static_cast<size_t>(f.count) * size);
            PyMem_Free(scratch);
            if (!ok) return false;
        } else if (set_field(self, item, const_cast<field*>(&f)) < 0) {
            return false;
        }
    }
    return true;
}

// ---- definition -------------------------------------------------------------------

namespace {

record_class* defined = nullptr;   // every record class made so far

// The default a parameter's text signature shows: its initial value as a
// literal, `...` for an object made or shared (it has no literal).
std::string default_text(const field& f) {
    if (!is_object(f.kind)) {
        arg_value v = initial_number(f);
        if (f.kind == value_kind::i32) return std::to_string(v.i32);
        if (f.kind == value_kind::chr) return std::to_string(static_cast<signed char>(v.chr));
        char* text = PyOS_double_to_string(v.f64, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
        if (!text) throw std::bad_alloc();
        std::string s = text;
        PyMem_Free(text);
        return s;
    }
    switch (f.value.from) {
        case initial::source::none: return "None";
        case initial::source::text: {
            ref s = ref::steal(PyUnicode_FromString(f.value.text));
            ref r = ref::steal(s ? PyObject_Repr(s.get()) : nullptr);
            const char* utf8 = r ? PyUnicode_AsUTF8(r.get()) : nullptr;
            if (!utf8) throw std::bad_alloc();
            return utf8;
        }
        default: return "...";
    }
}

// The constructor's parameters: every scalar entry that is one, in table
// order. May throw std::bad_alloc.
bool make_params(record_class& c, const record_spec& s) {
    if (s.construct != construction::from_args) return true;
    for (const field& f : s.fields) {
        if (!f.arg || is_array(f)) continue;
        c.param_fields.push_back(&f);
        c.params.push_back({f.name, f.kind, f.type});
        c.slots.push_back({f.offset, f.kind});
        c.names.push_back(f.name);
    }
    auto n = static_cast<int>(c.params.size());
    if (n > max_record_params) {
        PyErr_Format(PyExc_SystemError, "%s takes more than %d arguments", s.name,
                     max_record_params);
        return false;
    }
    // Defaults: the optional parameters' initial values (a field without
    // one of its own starts as the base record's entry for it says).
    c.defaults.resize(static_cast<size_t>(n));
    for (int i = s.required; i < n; ++i) {
        const field* f = c.param_fields[static_cast<size_t>(i)];
        if (f->value.from == initial::source::none)
            for (const record_class* b = c.base; b; b = b->base)
                for (const field* e : b->inits)
                    if (e->offset == f->offset && e->kind == f->kind) f = e;
        c.defaults[static_cast<size_t>(i)] = default_text(*f);
    }
    for (int i = s.required; i < n; ++i)
        c.params[static_cast<size_t>(i)].default_text = c.defaults[static_cast<size_t>(i)].c_str();
    c.sig.emplace("__cinit__", s.required, c.names.data(), n);
    c.nparams = n;
    return true;
}

// Initial values: the base's, then this record's. May throw std::bad_alloc.
void make_inits(record_class& c, const record_spec& s) {
    if (c.base) c.inits = c.base->inits;
    for (const field& f : s.fields)
        if (needs_init(f)) c.inits.push_back(&f);
    // Which parameter, if any, sets each of those fields.
    for (const field* f : c.inits) {
        int p = -1;
        for (size_t j = 0; j < c.slots.size(); ++j)
            if (c.slots[j].offset == f->offset && c.slots[j].kind == f->kind) p = static_cast<int>(j);
        c.init_param.push_back(p);
        if (is_object(f->kind) && (f->value.from == initial::source::fresh ||
                                   f->value.from == initial::source::text))
            c.inits_can_fail = true;
    }
}

// Object fields, for traverse, clear and dealloc. May throw std::bad_alloc.
void make_members(record_class& c, const record_spec& s) {
    const object_fields* base = c.base ? &c.base->objects : nullptr;
    // A field listed under several names (here or in the base) is one
    // member: the collector must visit each reference once.
    auto listed = [&](Py_ssize_t offset) {
        for (const object_member& m : c.members)
            if (m.offset == offset) return true;
        for (const object_fields* b = base; b; b = b->base)
            for (const object_member& m : b->members)
                if (m.offset == offset) return true;
        return false;
    };
    for (const field& f : s.fields)
        if (f.offset >= 0 && is_object(f.kind) && !listed(f.offset))
            c.members.push_back({f.offset, true, f.kind == value_kind::object});
    c.objects = {c.members, base};
}

// Pickle members and their checksum text. May throw std::bad_alloc.
void make_pickle(record_class& c, const record_spec& s) {
    int count = 0;
    for (const field& f : s.fields)
        if (f.member) {
            if (count++) c.pickle_members += ", ";
            c.pickle_members += f.member;
        }
    c.pickle.members = c.pickle_members.c_str();
    c.pickle.count = count;
    c.pickle.function = s.unpickle;
    c.pickle.checksum = s.checksum;
}

// Properties, one per named entry, and methods: the record's own, then the
// pickling pair when it pickles. May throw std::bad_alloc.
void make_attributes(record_class& c, const record_spec& s, PyMethodDef* pickle_methods) {
    for (const field& f : s.fields) {
        if (!f.name || f.offset < 0 || f.access == access::hidden) continue;
        bool writable = f.access == access::record_default && !s.read_only;
        void* closure = const_cast<field*>(&f);
        if (is_array(f))
            c.getset.push_back({f.name, get_view, nullptr, f.doc, closure});
        else
            c.getset.push_back({f.name, get_field, writable ? set_field : nullptr, f.doc, closure});
    }
    c.getset.push_back({});
    for (PyMethodDef* m = s.methods; m && m->ml_name; ++m) c.methods.push_back(*m);
    if (s.unpickle) c.methods.insert(c.methods.end(), pickle_methods, pickle_methods + 2);
    c.methods.push_back({nullptr, nullptr, 0, nullptr});
}

// Forget what an earlier, failed build left (what the build sets whole it
// sets again).
void clear_built(record_class& c) {
    c.params.clear();
    c.nparams = 0;
    c.slots.clear();
    c.param_fields.clear();
    c.defaults.clear();
    c.names.clear();
    c.sig.reset();
    c.inits.clear();
    c.init_param.clear();
    c.inits_can_fail = false;
    c.members.clear();
    c.getset.clear();
    c.methods.clear();
    c.pickle_members.clear();
    c.inherited_signature.clear();
}

bool is_defined(const record_class& c) {
    for (const record_class* r = defined; r; r = r->next)
        if (r == &c) return true;
    return false;
}

// A record built by its base's construction has the base class's signature.
bool inherit_signature(record_class& c, PyTypeObject* base) {
    ref text = ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(base),
                                                 "__text_signature__"));
    if (!text) return false;
    if (text.get() == Py_None) return true;
    const char* utf8 = PyUnicode_AsUTF8(text.get());
    if (!utf8) return false;
    c.inherited_signature = utf8;
    return true;
}

}  // namespace

int make_record(PyObject* module, record_class& c, const record_spec& s, PyTypeObject& type,
                newfunc new_, vectorcallfunc vc, destructor dealloc, traverseproc traverse,
                inquiry clear, PyMethodDef* pickle_methods, PyMethodDef* unpickle_def) {
    c.spec = &s;
    for (const record_class* r = defined; r && s.base && !c.base; r = r->next)
        if (r->spec == s.base) c.base = r;
    if (s.base && !c.base) {
        PyErr_Format(PyExc_SystemError, "%s: its base record is not defined yet", s.name);
        return -1;
    }
    c.table = s.table ? s.table : c.base ? c.base->table : nullptr;
    PyTypeObject* base = c.base ? c.base->type : s.base_type ? *s.base_type : nullptr;
    bool inherited = s.construct == construction::inherited;
    if (inherited && !(base && base->tp_vectorcall)) vc = nullptr;
    // Built once: the class made from it points into it. A build that
    // failed before its class was made starts afresh.
    bool built = type.tp_flags & Py_TPFLAGS_READY;
    if (!built) clear_built(c);
    if (!built && inherited && base && !inherit_signature(c, base)) return -1;
    bool made = built || guarded(
        [&] {
            if (!make_params(c, s)) return false;
            make_inits(c, s);
            make_members(c, s);
            make_pickle(c, s);
            make_attributes(c, s, pickle_methods);
            return true;
        },
        false);
    if (!made) return -1;
    bool own_objects = !c.objects.members.empty() || c.objects.base;
    bool gc = own_objects && has_traversed(c.objects);
    class_spec cls{.name = s.name,
                   .size = s.size,
                   .doc = s.doc,
                   .base = base,
                   .new_ = new_,
                   .vectorcall = vc,
                   .dealloc = own_objects ? dealloc : nullptr,
                   .traverse = gc ? traverse : nullptr,
                   .clear = gc ? clear : nullptr,
                   .methods = c.methods.data(),
                   .getset = c.getset.data(),
                   .table = s.table,
                   .describe = s.describe,
                   // A derived record pickles, or refuses, as its base does.
                   .refuse_pickling = s.unpickle || base ? nullptr : nontrivial_cinit,
                   .ready = s.ready,
                   .params = c.params.data(),
                   .nparams = static_cast<int>(c.params.size()),
                   .text_signature = inherited ? c.inherited_signature.c_str()
                                     : s.construct == construction::ignoring_args ? any_arguments
                                                                                   : nullptr};
    if (define_class(module, type, cls) < 0) return -1;
    c.type = &type;
    if (!is_defined(c)) {
        c.next = defined;
        defined = &c;
    }
    if (s.unpickle) return add_unpickle_function(module, c.pickle, &type, unpickle_def);
    return 0;
}

}  // namespace vorn
