#include "vorn/runtime/record.hpp"
#include "vorn/runtime/barrier.hpp"
#include <cstring>
#include <new>
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/types.hpp"
#include "vorn/runtime/view.hpp"

namespace vorn {

namespace {

char* at(PyObject* self, const field& f) { return reinterpret_cast<char*>(self) + f.offset; }
PyObject*& object_at(PyObject* self, const field& f) {
    return *reinterpret_cast<PyObject**>(at(self, f));
}
template <class T> T& value_at(PyObject* self, const field& f) {
    return *reinterpret_cast<T*>(at(self, f));
}
const field& entry(void* closure) { return *static_cast<const field*>(closure); }

bool is_object(field_kind k) { return k == field_kind::text || k == field_kind::object; }
bool is_array(const field& f) { return f.count > 1 && f.kind != field_kind::fixed_text; }

size_t element_size(field_kind k) {
    switch (k) {
        case field_kind::f64: return sizeof(double);
        case field_kind::i32: return sizeof(int32_t);
        case field_kind::i64: return sizeof(int64_t);
        default: return sizeof(char);
    }
}

template <class T> bool convert_into(PyObject* o, void* slot) { return to(o, *static_cast<T*>(slot)); }

bool (*array_converter(field_kind k))(PyObject*, void*) {
    switch (k) {
        case field_kind::f64: return convert_into<double>;
        case field_kind::i32: return convert_into<int32_t>;
        case field_kind::i64: return convert_into<int64_t>;
        default: return convert_into<char>;
    }
}

int refuse_delete() {
    PyErr_SetString(PyExc_NotImplementedError, "__del__");
    return -1;
}

// ---- conversions shared by setters, constructor and pickle state ----------

// Convert `o` for a numeric entry into `v`.
bool convert(const field& f, PyObject* o, arg_value& v) {
    switch (f.kind) {
        case field_kind::f64: return to_double(o, v.f64);
        case field_kind::i32: return to_int32(o, v.i32);
        case field_kind::i64: return to_int64(o, v.i64);
        case field_kind::chr:
        case field_kind::letter: return to_char(o, v.chr);
        default: return true;
    }
}

void store(PyObject* self, const field& f, const arg_value& v) {
    switch (f.kind) {
        case field_kind::f64: value_at<double>(self, f) = v.f64; break;
        case field_kind::i32: value_at<int32_t>(self, f) = v.i32; break;
        case field_kind::i64: value_at<int64_t>(self, f) = v.i64; break;
        case field_kind::chr:
        case field_kind::letter: value_at<char>(self, f) = v.chr; break;
        default: break;
    }
}

PyObject* read(PyObject* self, const field& f) {
    switch (f.kind) {
        case field_kind::f64: return from(value_at<double>(self, f));
        case field_kind::i32: return from(value_at<int32_t>(self, f));
        case field_kind::i64: return from(value_at<int64_t>(self, f));
        case field_kind::chr: return from(value_at<char>(self, f));
        case field_kind::letter:
            // chr() of the signed code: a negative one raises chr's ValueError.
            return PyUnicode_FromOrdinal(static_cast<signed char>(value_at<char>(self, f)));
        case field_kind::text:
        case field_kind::object: {
            PyObject* o = object_at(self, f);
            return Py_NewRef(o ? o : Py_None);
        }
        case field_kind::fixed_text: {
            const char* p = at(self, f);
            auto n = static_cast<Py_ssize_t>(strnlen(p, static_cast<size_t>(f.count)));
            return PyUnicode_DecodeASCII(p, n, "strict");
        }
    }
    return nullptr;
}

// Type test of a text or object value; `argname` null: the setter's message.
bool test(const field& f, PyObject* o, const char* argname) {
    if (f.kind == field_kind::text) {
        if (o == Py_None && f.none_ok) return true;
        if (PyUnicode_CheckExact(o)) return true;
        if (argname)
            PyErr_Format(PyExc_TypeError,
                         "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                         argname, PyUnicode_Type.tp_name, Py_TYPE(o)->tp_name);
        else
            check_str_or_none(o);
        return false;
    }
    if (f.kind != field_kind::object || !f.type || !*f.type) return true;
    return argname ? check_arg_type(o, *f.type, argname, f.none_ok)
                   : check_set_type(o, *f.type, f.none_ok);
}

// A str of at most `count` ASCII characters; `argname` null: the setter's
// messages.
bool check_fixed_text(const field& f, PyObject* o, const char* argname) {
    if (!PyUnicode_Check(o)) {
        if (argname)
            PyErr_Format(PyExc_TypeError,
                         "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                         argname, PyUnicode_Type.tp_name, Py_TYPE(o)->tp_name);
        else
            PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "str", Py_TYPE(o)->tp_name);
        return false;
    }
    if (!PyUnicode_IS_ASCII(o)) {
        ref strict = ref::steal(PyUnicode_AsASCIIString(o));   // the codec's own error
        return false;
    }
    Py_ssize_t n = PyUnicode_GET_LENGTH(o);
    if (n > f.count) {
        PyErr_Format(PyExc_ValueError, "%.200s takes at most %zd characters (%zd given)", f.name,
                     f.count, n);
        return false;
    }
    return true;
}

// Store a checked text, NUL-padded to the width.
void store_fixed_text(PyObject* self, const field& f, PyObject* o) {
    char* p = at(self, f);
    auto n = static_cast<size_t>(PyUnicode_GET_LENGTH(o));
    std::memset(p, 0, static_cast<size_t>(f.count));
    std::memcpy(p, PyUnicode_1BYTE_DATA(o), n);
}

bool set_fixed_text(PyObject* self, const field& f, PyObject* o) {
    if (!check_fixed_text(f, o, nullptr)) return false;
    store_fixed_text(self, f, o);
    return true;
}

// Assign `o` (borrowed) to an object entry, releasing the old one afterwards.
void put_object(PyObject* self, const field& f, PyObject* o) {
    PyObject*& p = object_at(self, f);
    PyObject* old = p;
    p = Py_NewRef(o);
    Py_XDECREF(old);
}

// ---- properties -------------------------------------------------------------

PyObject* get_field(PyObject* self, void* closure) { return read(self, entry(closure)); }

int set_field(PyObject* self, PyObject* v, void* closure) {
    const field& f = entry(closure);
    if (!v) return refuse_delete();
    if (f.kind == field_kind::fixed_text) return set_fixed_text(self, f, v) ? 0 : -1;
    if (is_object(f.kind)) {
        if (!test(f, v, nullptr)) return -1;
        put_object(self, f, v);
        return 0;
    }
    arg_value x;
    if (!convert(f, v, x)) return -1;
    store(self, f, x);
    return 0;
}

PyObject* get_view(PyObject* self, void* closure) {
    const field& f = entry(closure);
    switch (f.kind) {
        case field_kind::f64: return make_view(self, &value_at<double>(self, f), f.count);
        case field_kind::i32: return make_view(self, &value_at<int32_t>(self, f), f.count);
        case field_kind::i64: return make_view(self, &value_at<int64_t>(self, f), f.count);
        default: return make_view(self, &value_at<char>(self, f), f.count);
    }
}

// ---- initial values ---------------------------------------------------------

arg_value default_value(const field& f) {
    arg_value v;
    switch (f.kind) {
        case field_kind::f64: v.f64 = f.real; break;
        case field_kind::i32: v.i32 = static_cast<int32_t>(f.integer); break;
        case field_kind::i64: v.i64 = f.integer; break;
        case field_kind::chr:
        case field_kind::letter: v.chr = static_cast<char>(f.integer); break;
        default: v.obj = nullptr; break;
    }
    return v;
}

// The initial object of an object entry, as a new reference (None when it
// has none); null with an exception set.
PyObject* initial_object(const field& f) {
    if (f.shared) return Py_NewRef(*f.shared ? *f.shared : Py_None);
    if (f.fresh) return PyObject_CallNoArgs(reinterpret_cast<PyObject*>(*f.fresh));
    if (f.str) return PyUnicode_FromString(f.str);
    return Py_NewRef(Py_None);
}

// Whether an entry needs setting in a new (zero-filled) instance.
bool needs_init(const field& f) {
    if (f.offset < 0) return false;
    if (is_object(f.kind)) return true;
    if (f.kind == field_kind::fixed_text) return f.str != nullptr;
    return !is_array(f) && (f.real != 0 || f.integer != 0);
}

// Every object field None first (a failure below leaves a releasable
// instance), then every initial value in table order.
bool initialise(const record_spec& s, PyObject* self, PyObject* const* given = nullptr) {
    // A failure half-way must leave a releasable instance: every object
    // field None first, when an initial value can fail at all.
    if (s.inits_can_fail) {
        for (int i = 0; i < s.ninits; ++i) {
            const field& f = *s.inits[i];
            if (is_object(f.kind) && !object_at(self, f)) object_at(self, f) = Py_NewRef(Py_None);
        }
    }
    for (int i = 0; i < s.ninits; ++i) {
        // A parameter given for the field replaces the initial value later.
        if (given && s.init_param[i] >= 0 && given[s.init_param[i]]) continue;
        const field& f = *s.inits[i];
        if (is_object(f.kind)) {
            PyObject* o = initial_object(f);
            if (!o) return false;
            PyObject* old = object_at(self, f);
            object_at(self, f) = o;
            Py_XDECREF(old);
        } else if (f.kind == field_kind::fixed_text) {
            ref o = ref::steal(PyUnicode_FromString(f.str));
            if (!o || !set_fixed_text(self, f, o.get())) return false;
        } else {
            store(self, f, default_value(f));
        }
    }
    return true;
}

void* table_of(const record_spec& s) {
    for (const record_spec* r = &s; r; r = r->base)
        if (r->table) return r->table;
    return nullptr;
}

// Scratch arrays of the constructor: on the stack up to this many parameters.
constexpr int stack_params = 40;

}  // namespace

// ---- construction -------------------------------------------------------------

namespace {

bool convert_number(field_kind k, PyObject* o, arg_value& v) {
    switch (k) {
        case field_kind::f64: return to_double(o, v.f64);
        case field_kind::i32: return to_int32(o, v.i32);
        case field_kind::i64: return to_int64(o, v.i64);
        default: return to_char(o, v.chr);
    }
}

void store_number(char* p, field_kind k, const arg_value& v) {
    switch (k) {
        case field_kind::f64: *reinterpret_cast<double*>(p) = v.f64; break;
        case field_kind::i32: *reinterpret_cast<int32_t*>(p) = v.i32; break;
        case field_kind::i64: *reinterpret_cast<int64_t*>(p) = v.i64; break;
        default: *p = v.chr; break;
    }
}

// The constructor of a record whose parameters are all numeric fields: the
// same steps as construct_record's, without the object and text cases.
PyObject* construct_numbers(record_spec& s, PyTypeObject* type, PyObject* const* args,
                            Py_ssize_t nargs, Py_ssize_t nkw, PyObject* kwnames, PyObject* kwds) {
    PyObject* objs[stack_params];
    arg_value values[stack_params];
    PyObject* const* given = args;
    Py_ssize_t count = nargs;
    if (nkw || nargs > s.nparams || nargs < s.required) {
        // Keywords, or a count error to report.
        if (!(kwnames ? parse_args(*s.sig, args, nargs, kwnames, objs)
                      : parse_args_dict(*s.sig, args, nargs, kwds, objs)))
            return nullptr;
        given = objs;
        count = s.nparams;
    }
    for (Py_ssize_t i = 0; i < count; ++i)
        if (given[i] && !convert_number(s.numbers[i].kind, given[i], values[i])) return nullptr;
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) return nullptr;
    if (void* table = table_of(s)) reinterpret_cast<table_object*>(self)->vtab = table;
    if (s.ninits && !initialise(s, self)) {
        Py_DECREF(self);
        return nullptr;
    }
    char* base = reinterpret_cast<char*>(self);
    for (Py_ssize_t i = 0; i < count; ++i)
        if (given[i]) store_number(base + s.numbers[i].offset, s.numbers[i].kind, values[i]);
    return self;
}

}  // namespace

PyObject* construct_record(record_spec& s, PyTypeObject* type, PyObject* const* args,
                           Py_ssize_t nargs, PyObject* kwnames, PyObject* kwds) {
    if (s.numbers) {
        Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : kwds ? PyDict_GET_SIZE(kwds) : 0;
        return construct_numbers(s, type, args, nargs, nkw, kwnames, kwds);
    }
    PyObject* objs_stack[stack_params];
    arg_value values_stack[stack_params];
    PyObject** objs = objs_stack;
    arg_value* values = values_stack;
    struct scratch_guard {
        void* p = nullptr;
        ~scratch_guard() {
            if (p) PyMem_Free(p);
        }
    } heap;
    int n = s.nparams;
    bool any = false;   // any argument given
    if (s.construct == construction::from_args) {
        if (n > stack_params) {
            heap.p = PyMem_Malloc(static_cast<size_t>(n) * (sizeof(PyObject*) + sizeof(arg_value)));
            if (!heap.p) return PyErr_NoMemory();
            values = static_cast<arg_value*>(heap.p);
            objs = reinterpret_cast<PyObject**>(values + n);
        }
        if (!(kwnames ? parse_args(*s.sig, args, nargs, kwnames, objs)
                      : parse_args_dict(*s.sig, args, nargs, kwds, objs)))
            return nullptr;
        any = nargs > 0 || kwnames || (kwds && PyDict_GET_SIZE(kwds));
    }
    if (any) {
        // Conversions first, in parameter order; then the type tests.
        for (int i = 0; i < n; ++i) {
            const field& f = *s.params[i];
            if (objs[i] && !is_object(f.kind) && f.kind != field_kind::fixed_text &&
                !convert(f, objs[i], values[i]))
                return nullptr;
        }
        for (int i = 0; i < n; ++i) {
            const field& f = *s.params[i];
            if (!objs[i]) continue;
            if (is_object(f.kind)) {
                if (!test(f, objs[i], f.name)) return nullptr;
                values[i].obj = objs[i];
            } else if (f.kind == field_kind::fixed_text) {
                if (!check_fixed_text(f, objs[i], f.name)) return nullptr;
                values[i].obj = objs[i];
            }
        }
    }
    ref self = ref::steal(type->tp_alloc(type, 0));
    if (!self) return nullptr;
    if (void* table = table_of(s)) reinterpret_cast<table_object*>(self.get())->vtab = table;
    if (s.ninits && !initialise(s, self.get(), any ? objs : nullptr)) return nullptr;
    if (any) {
        for (int i = 0; i < n; ++i) {
            const field& f = *s.params[i];
            if (f.offset < 0 || !objs[i]) continue;
            if (is_object(f.kind))
                put_object(self.get(), f, objs[i]);
            else if (f.kind == field_kind::fixed_text)
                store_fixed_text(self.get(), f, objs[i]);
            else
                store(self.get(), f, values[i]);
        }
    }
    if (s.finish) {
        // Absent parameters reach `finish` as their defaults (objects: the
        // field's value; fixed texts: None).
        for (int i = 0; i < n; ++i) {
            const field& f = *s.params[i];
            if (any && objs[i]) continue;
            if (is_object(f.kind))
                values[i].obj = f.offset >= 0 ? object_at(self.get(), f) : Py_None;
            else if (f.kind == field_kind::fixed_text)
                values[i].obj = Py_None;
            else
                values[i] = default_value(f);
        }
        if (guarded([&] { return s.finish(self.get(), values); }, -1) < 0) return nullptr;
    }
    return self.release();
}

PyObject* install_table(const record_spec& s, PyObject* self) {
    if (self && s.table) reinterpret_cast<table_object*>(self)->vtab = s.table;
    return self;
}

// ---- pickle state ---------------------------------------------------------------

PyObject* record_state(record_spec& s, PyObject* self) {
    ref state = ref::steal(PyTuple_New(s.pickle.count));
    if (!state) return nullptr;
    Py_ssize_t k = 0;
    for (const field& f : s.fields) {
        if (!f.member) continue;
        PyObject* item;
        if (is_array(f)) {
            ref list = ref::steal(PyList_New(f.count));
            if (!list) return nullptr;
            field element = f;
            element.count = 1;
            auto size = static_cast<Py_ssize_t>(element_size(f.kind));
            for (Py_ssize_t i = 0; i < f.count; ++i, element.offset += size) {
                PyObject* x = read(self, element);
                if (!x) return nullptr;
                PyList_SET_ITEM(list.get(), i, x);
            }
            item = list.release();
        } else if (f.kind == field_kind::letter) {
            // The code itself, as the setter takes it back.
            item = from(value_at<char>(self, f));
            if (!item) return nullptr;
        } else {
            item = read(self, f);
            if (!item) return nullptr;
        }
        PyTuple_SET_ITEM(state.get(), k++, item);
    }
    return state.release();
}

bool record_set_members(record_spec& s, PyObject* self, PyObject* state) {
    Py_ssize_t k = 0;
    for (const field& f : s.fields) {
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
            bool ok = assign_array_items(item, f.count, scratch, size, array_converter(f.kind));
            if (ok) std::memcpy(at(self, f), scratch, static_cast<size_t>(f.count) * size);
            PyMem_Free(scratch);
            if (!ok) return false;
        } else if (set_field(self, item, const_cast<field*>(&f)) < 0) {
            return false;
        }
    }
    return true;
}

// ---- definition -------------------------------------------------------------------

int prepare_record(record_spec& s) {
    // Parameters, in table order.
    int n = 0;
    if (s.construct == construction::from_args)
        for (const field& f : s.fields)
            if (f.arg && !is_array(f)) ++n;
    s.nparams = n;
    if (n) {
        s.params = static_cast<field**>(PyMem_Calloc(static_cast<size_t>(n), sizeof(field*)));
        auto** names = static_cast<const char**>(PyMem_Calloc(static_cast<size_t>(n), sizeof(char*)));
        if (!s.params || !names) {
            PyErr_NoMemory();
            return -1;
        }
        int i = 0;
        for (field& f : s.fields)
            if (f.arg && !is_array(f)) {
                names[i] = f.name;
                s.params[i++] = &f;
            }
        // Kept for the life of the process, like the class.
        s.sig = static_cast<signature*>(PyMem_Malloc(sizeof(signature)));
        if (!s.sig) {
            PyErr_NoMemory();
            return -1;
        }
        new (s.sig) signature("__cinit__", s.required, names, n);
    } else if (s.construct == construction::from_args) {
        s.sig = static_cast<signature*>(PyMem_Malloc(sizeof(signature)));
        if (!s.sig) {
            PyErr_NoMemory();
            return -1;
        }
        new (s.sig) signature("__cinit__", 0, nullptr, 0);
    }
    // The short path for parameters that are all numbers.
    bool numbers = n > 0 && n <= stack_params && !s.finish;
    for (int i = 0; numbers && i < n; ++i) {
        const field& f = *s.params[i];
        numbers = f.offset >= 0 && !is_object(f.kind) && f.kind != field_kind::fixed_text;
    }
    if (numbers) {
        s.numbers = static_cast<record_spec::number_slot*>(
            PyMem_Calloc(static_cast<size_t>(n), sizeof(record_spec::number_slot)));
        if (!s.numbers) {
            PyErr_NoMemory();
            return -1;
        }
        for (int i = 0; i < n; ++i) s.numbers[i] = {s.params[i]->offset, s.params[i]->kind};
    }
    // Initial values: the base's, then this record's.
    int base_inits = s.base ? s.base->ninits : 0;
    int ninits = base_inits;
    for (const field& f : s.fields)
        if (needs_init(f)) ++ninits;
    if (ninits) {
        s.inits = static_cast<const field**>(PyMem_Calloc(static_cast<size_t>(ninits), sizeof(field*)));
        if (!s.inits) {
            PyErr_NoMemory();
            return -1;
        }
        for (int i = 0; i < base_inits; ++i) s.inits[i] = s.base->inits[i];
        int k = base_inits;
        for (const field& f : s.fields)
            if (needs_init(f)) s.inits[k++] = &f;
        // Which parameter, if any, sets each of those fields.
        s.init_param = static_cast<int*>(PyMem_Calloc(static_cast<size_t>(ninits), sizeof(int)));
        if (!s.init_param) {
            PyErr_NoMemory();
            return -1;
        }
        for (int i = 0; i < ninits; ++i) {
            const field& f = *s.inits[i];
            s.init_param[i] = -1;
            for (int j = 0; j < n; ++j)
                if (s.params[j]->offset == f.offset && s.params[j]->kind == f.kind) s.init_param[i] = j;
            if (is_object(f.kind) && (f.fresh || f.str)) s.inits_can_fail = true;
            if (f.kind == field_kind::fixed_text) s.inits_can_fail = true;
        }
    }
    s.ninits = ninits;
    // Object fields, for traverse, clear and dealloc.
    int nobj = 0;
    for (const field& f : s.fields)
        if (f.offset >= 0 && is_object(f.kind)) ++nobj;
    auto* members = static_cast<object_member*>(PyMem_Calloc(static_cast<size_t>(nobj) + 1, sizeof(object_member)));
    if (!members) {
        PyErr_NoMemory();
        return -1;
    }
    // A field listed under several names (here or in the base) is one
    // member: the collector must visit each reference once.
    auto listed = [&](Py_ssize_t offset, int upto) {
        for (int k = 0; k < upto; ++k)
            if (members[k].offset == offset) return true;
        for (const object_fields* b = s.base ? &s.base->objects : nullptr; b; b = b->base)
            for (const object_member& m : b->members)
                if (m.offset == offset) return true;
        return false;
    };
    int j = 0;
    for (const field& f : s.fields)
        if (f.offset >= 0 && is_object(f.kind) && !listed(f.offset, j))
            members[j++] = {f.offset, f.to_none, f.kind == field_kind::object};
    s.objects = {std::span<const object_member>(members, static_cast<size_t>(j)),
                 s.base ? &s.base->objects : nullptr};
    // Pickle members and their checksum text.
    int count = 0;
    size_t text = 1;
    for (const field& f : s.fields)
        if (f.member) {
            ++count;
            text += std::strlen(f.member) + 2;
        }
    if (count) {
        auto* names = static_cast<char*>(PyMem_Calloc(text, 1));
        if (!names) {
            PyErr_NoMemory();
            return -1;
        }
        for (const field& f : s.fields)
            if (f.member) {
                if (*names) std::strcat(names, ", ");
                std::strcat(names, f.member);
            }
        s.pickle.members = names;
    }
    s.pickle.count = count;
    s.pickle.function = s.unpickle;
    s.pickle.checksum = s.checksum;
    return 0;
}

int finish_record(PyObject* module, record_spec& s, PyTypeObject& type, newfunc new_,
                  vectorcallfunc vc, destructor dealloc, traverseproc traverse, inquiry clear,
                  PyMethodDef* pickle_methods, PyMethodDef* unpickle_def) {
    PyTypeObject* base = s.base ? s.base->type : s.base_type;
    // Properties, one per named entry.
    size_t nprops = 0;
    for (const field& f : s.fields)
        if (f.name && f.offset >= 0 && f.access != access::hidden) ++nprops;
    auto* getset = static_cast<PyGetSetDef*>(PyMem_Calloc(nprops + 1, sizeof(PyGetSetDef)));
    if (!getset) {
        PyErr_NoMemory();
        return -1;
    }
    size_t p = 0;
    for (field& f : s.fields) {
        if (!f.name || f.offset < 0 || f.access == access::hidden) continue;
        bool writable = f.access == access::read_write ||
                        (f.access == access::record_default && !s.read_only);
        if (is_array(f))
            getset[p++] = {f.name, get_view, nullptr, f.doc, &f};
        else
            getset[p++] = {f.name, get_field, writable ? set_field : nullptr, f.doc, &f};
    }
    // Methods: the record's own, then the pickling pair when it pickles.
    bool pickles = s.unpickle != nullptr;
    PyMethodDef* methods = s.methods;
    if (pickles) {
        size_t own = 0;
        while (s.methods && s.methods[own].ml_name) ++own;
        methods = static_cast<PyMethodDef*>(PyMem_Calloc(own + 3, sizeof(PyMethodDef)));
        if (!methods) {
            PyErr_NoMemory();
            return -1;
        }
        for (size_t i = 0; i < own; ++i) methods[i] = s.methods[i];
        methods[own] = pickle_methods[0];
        methods[own + 1] = pickle_methods[1];
    }
    bool own_objects = !s.objects.members.empty() || s.objects.base;
    bool gc = own_objects && has_traversed(s.objects);
    class_spec c{.name = s.name,
                 .size = s.size,
                 .doc = s.doc,
                 .base = base,
                 .new_ = new_,
                 .vectorcall = vc,
                 .dealloc = own_objects ? dealloc : nullptr,
                 .traverse = gc ? traverse : nullptr,
                 .clear = gc ? clear : nullptr,
                 .methods = methods,
                 .getset = getset,
                 .repr = s.repr,
                 .table = s.table,
                 // A derived record pickles, or refuses, as its base does.
                 .refuse_pickling = pickles || base ? nullptr : nontrivial_cinit,
                 .subclassable = s.subclassable};
    if (define_class(module, type, c) < 0) return -1;
    s.type = &type;
    if (pickles) return add_unpickle_function(module, s.pickle, &type, unpickle_def);
    return 0;
}

}  // namespace vorn
