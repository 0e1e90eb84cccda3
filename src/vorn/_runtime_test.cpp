// Records and argument lists that exercise every part of the runtime's field
// tables, for the test suite: text, letters, typed objects, views of every
// element type, fixed-width text, pickling by checksum, a base record with a
// finish step, an inherited construction, long parameter lists and records
// that hold records.
#include "vorn/data/llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// Null until exec imports LLH; the `where` and `extra` fields hold the address of this pointer, so
// they see the class once exec has set it.
PyTypeObject* LLH_Type;

struct Sample_table;
struct Sample {
    PyObject_HEAD
    Sample_table* __pyx_vtab;
    int32_t number;
    char classification;
    PyObject* name;
    int64_t key;
    double epoch;
    PyObject* where;
    PyObject* anything;
    int64_t keys[3];
    char codes[4];
    char label[8];
};
struct Sample_table {
    int64_t* (*keys_ptr)(Sample* self);
};
// Returns the start of the three int64 that the `keys` view and `key2` read.
int64_t* keys_ptr(Sample* self) { return self->keys; }
Sample_table sample_table{keys_ptr};
PyTypeObject Sample_Type;

// The four-argument form names one element of an array member, so `key2` is keys[1] and reaches
// the same storage as the `keys` view.
vorn::field sample_fields[] = {
    {"number", &Sample::number, "An int32."},
    vorn::field{"classification", &Sample::classification, "A letter."}.letter().init(85),
    vorn::field{"name", &Sample::name, "A text."}.text().init(""),
    vorn::field{"key", &Sample::key, "An int64."}.init(int64_t{-1}),
    vorn::field{"epoch", &Sample::epoch, "A double."}.ro(),
    vorn::field{"where", &Sample::where, "An LLH or None."}.typed(&LLH_Type),
    vorn::field{"anything", &Sample::anything, "Any object."}.not_arg().clear_to_null(),
    {"keys", &Sample::keys, "Three int64 (a view)."},
    {"key2", &Sample::keys, 1, "keys[1]."},
    {"codes", &Sample::codes, "Four char codes (a view)."},
    vorn::field{"label", &Sample::label, "Eight characters."}.fixed_text().not_arg(),
};
vorn::record_spec sample{.name = "vorn._runtime_test.Sample",
                         .size = sizeof(Sample),
                         .fields = sample_fields,
                         .table = &sample_table};

// A base record and a subclass with its own parameters and a finish step.
struct Base {
    PyObject_HEAD
    double x;
    PyObject* tag;
    PyObject* extra;
    // Not a constructor argument; only derived_finish writes it.
    int32_t seen;
};
PyTypeObject Base_Type, Derived_Type;
// Base's spec has no method table, and Base has no __pyx_vtab member either.
vorn::field base_fields[] = {
    {"x", &Base::x, "x"},
    vorn::field{"tag", &Base::tag, "A text."}.text().init("B"),
    vorn::field{"extra", &Base::extra, "A new LLH per record."}.init_new(&LLH_Type).not_arg(),
    vorn::field{"seen", &Base::seen, "What finish saw."}.not_arg(),
};
vorn::record_spec base{.name = "vorn._runtime_test.Base",
                       .size = sizeof(Base),
                       .fields = base_fields,
                       .construct = vorn::construction::ignoring_args};

// v holds the values parsed for derived_fields in their order: v[0] is code and v[2] is count. For
// example, code 7 and count 3 give seen = 7 + 1000 * 3 = 3007, and a negative code raises
// ValueError.
int derived_finish(PyObject* self, const vorn::arg_value* v) {
    if (v[0].chr < 0) {
        PyErr_SetString(PyExc_ValueError, "negative code");
        return -1;
    }
    reinterpret_cast<Base*>(self)->seen = v[0].chr + 1000 * v[2].i32;
    return 0;
}
// code and count are parameters with no storage of their own; y stores into Base::x.
vorn::field derived_fields[] = {
    vorn::param<char>("code"),
    {"y", &Base::x, "x, under another name"},
    vorn::param<int32_t>("count"),
};
// Derived uses Base's size because it adds no storage; its own parameters feed derived_finish,
// which can write into Base's fields.
vorn::record_spec derived{.name = "vorn._runtime_test.Derived",
                          .size = sizeof(Base),
                          .fields = derived_fields,
                          .required = 2,
                          .base = &base,
                          .finish = derived_finish};

// Pickled by checksum, as element sets are; Sub only adds a property.
struct Elements_table;
struct Elements {
    PyObject_HEAD
    Elements_table* __pyx_vtab;
    double time;
    double elements[6];
};
struct Elements_table {
    double* (*data_ptr)(Elements* self);
};
double* elements_ptr(Elements* self) { return self->elements; }
// Two tables with the same function, so that Elements and Sub each have a table of their own.
Elements_table elements_table{elements_ptr}, sub_table{elements_ptr};
PyTypeObject Elements_Type, Sub_Type;
// `_elements` is hidden from attribute access and goes into the pickled state as "_elements",
// while time goes in as "_time"; a and e are elements 0 and 5.
vorn::field elements_fields[] = {
    vorn::field{"_elements", &Elements::elements}.hidden().state("_elements"),
    vorn::field{"time", &Elements::time, "Time."}.state("_time"),
    {"a", &Elements::elements, 0, "Element 0."},
    {"e", &Elements::elements, 5, "Element 5."},
};
vorn::record_spec elements{.name = "vorn._runtime_test.Elements",
                           .size = sizeof(Elements),
                           .fields = elements_fields,
                           .table = &elements_table,
                           .checksum = 0xc8abca0,
                           .unpickle = "__pyx_unpickle_Elements"};
vorn::field sub_fields[] = {{"b", &Elements::elements, 1, "Element 1."}};
// base_type takes the address of Elements_Type, so exec must define Elements before Sub.
vorn::record_spec sub{.name = "vorn._runtime_test.Sub",
                      .size = sizeof(Elements),
                      .fields = sub_fields,
                      .construct = vorn::construction::inherited,
                      .base_type = &Elements_Type,
                      .table = &sub_table};

// Seventy parameters: longer than any fixed list or scratch array.
constexpr int wide_count = 70;
struct Wide {
    PyObject_HEAD
    double v[wide_count];
};
PyTypeObject Wide_Type;
// Eight bytes per name is enough, since the longest, "v69", needs four; each field points into
// this array, so it must live as long as the fields.
char wide_names[wide_count][8];
// Left empty here; exec fills every entry before define_record<wide> reads them.
vorn::field wide_fields[wide_count];
vorn::record_spec wide{.name = "vorn._runtime_test.Wide", .size = sizeof(Wide), .fields = wide_fields};

// A record holding another: chains of them are released without recursion.
struct Link {
    PyObject_HEAD
    PyObject* next;
};
PyTypeObject Link_Type;
vorn::field link_fields[] = {{"next", &Link::next, "The next link."}};
vorn::record_spec link{.name = "vorn._runtime_test.Link", .size = sizeof(Link), .fields = link_fields};

// A function of forty parameters described by a list of names.
vorn::signature forty_sig{"forty", 0, {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13", "a14", "a15", "a16", "a17", "a18", "a19", "a20", "a21", "a22", "a23", "a24", "a25", "a26", "a27", "a28", "a29", "a30", "a31", "a32", "a33", "a34", "a35", "a36", "a37", "a38", "a39"}};
// Each parameter the call leaves out stays null in a and comes back as None. For example, forty(1,
// a39=2) gives [1, None, …, None, 2], with 40 items in all.
PyObject* forty(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* a[40];
    if (!vorn::parse_args(forty_sig, args, nargs, kwnames, a)) return nullptr;
    vorn::ref out = vorn::ref::steal(PyList_New(40));
    if (!out) return nullptr;
    // PyList_SET_ITEM steals a reference, so Py_NewRef gives the list one of its own.
    for (int i = 0; i < 40; ++i) PyList_SET_ITEM(out.get(), i, Py_NewRef(a[i] ? a[i] : Py_None));
    return out.release();
}
// The null entry ends the table.
PyMethodDef functions[] = {
    {"forty", vorn::fastcall(forty),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// LLH has to be imported and the wide fields built before any record is defined, since the fields
// depend on both.
int exec(PyObject* m) {
    LLH_Type = vorn::import_class("vorn.data.llh", "LLH", sizeof(LLH));
    if (!LLH_Type) return -1;
    for (int i = 0; i < wide_count; ++i) {
        PyOS_snprintf(wide_names[i], sizeof wide_names[i], "v%d", i);
        wide_fields[i] = {wide_names[i], &Wide::v, static_cast<size_t>(i), nullptr};
    }
    // The || chain stops at the first failure, leaving that record's error set.
    if (vorn::define_record<sample>(m, Sample_Type) < 0 ||
        vorn::define_record<base>(m, Base_Type) < 0 ||
        vorn::define_record<derived>(m, Derived_Type) < 0 ||
        vorn::define_record<elements>(m, Elements_Type) < 0 ||
        vorn::define_record<sub>(m, Sub_Type) < 0 || vorn::define_record<wide>(m, Wide_Type) < 0)
        return -1;
    // Link comes last, and its status is what exec returns.
    return vorn::define_record<link>(m, Link_Type);
}

}  // namespace

VORN_MODULE(_runtime_test, "vorn._runtime_test", exec, true, functions)
