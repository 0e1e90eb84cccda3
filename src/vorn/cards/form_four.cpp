// Card4p: writes and reads the 4P control card itself. The card's layout is
// stated once, in `line_table`; the writer and the reader both walk it.
#include "vorn/cards/form_four.hpp"
#include <cstddef>
#include <string>
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Card4p_Type;
Card4p_table table;

Card4p* card(PyObject* o) { return reinterpret_cast<Card4p*>(o); }
PyObject* obj(Card4p* c) { return reinterpret_cast<PyObject*>(c); }

// ---- the line ----------------------------------------------------------------

enum class kind { blanks, integer, real, text, card_type };
enum class read { no, character, slice };

struct column {
    const char* field;  // null for a run of blanks
    Py_ssize_t first;   // first column, counted from 0
    Py_ssize_t width;   // columns the value must fit in
    const char* spec;   // format spec of the writer
    kind what;
    size_t offset;      // of the field in Card4p
    read how;           // a single character raises IndexError on a short line
};

#define INT(f, first, width, how) {#f, first, width, ">" #width, kind::integer, offsetof(Card4p, f), read::how}
#define BLANKS(first, width) {nullptr, first, width, nullptr, kind::blanks, 0, read::no}

// The pieces in writing order. card_type is last and may run past column 79.
constexpr column line_table[] = {
    INT(geo_model, 0, 2, slice),
    INT(geo_pert, 2, 1, character),
    INT(drag_pert, 3, 1, character),
    INT(solar_rad_pert, 4, 1, character),
    INT(lunar_solar_pert, 5, 1, character),
    INT(f10, 6, 3, slice),
    INT(f10_avg, 9, 3, slice),
    BLANKS(12, 1),
    INT(ap, 13, 3, slice),
    BLANKS(16, 5),
    INT(geo_trunc, 21, 2, slice),
    INT(step_conv, 23, 2, slice),
    INT(og_pert, 25, 1, character),
    INT(tide_pert, 26, 1, character),
    BLANKS(27, 4),
    INT(coord_sys, 31, 1, character),
    INT(out_coord_sys, 32, 1, character),
    {"reference_offset", 33, 15, ">15", kind::text, offsetof(Card4p, reference_offset), read::slice},
    BLANKS(48, 4),
    INT(n_terms, 52, 3, slice),
    BLANKS(55, 1),
    INT(reeval, 56, 1, slice),
    BLANKS(57, 4),
    INT(integ_step_mode, 61, 1, character),
    INT(interp_mode, 62, 1, no),
    BLANKS(63, 2),
    INT(input_vector, 65, 1, no),
    BLANKS(66, 6),
    INT(_decay_control, 72, 1, no),
    INT(step_size_method, 73, 1, character),
    BLANKS(74, 1),
    {"init_step_size", 75, 3, ">3.1f", kind::real, offsetof(Card4p, init_step_size), read::slice},
    {"card_type", 78, 2, "", kind::card_type, offsetof(Card4p, card_type), read::slice},
};
#undef INT
#undef BLANKS
constexpr size_t line_columns = sizeof line_table / sizeof line_table[0];

// Per row, made once at import: the format spec, or the literal blanks.
PyObject* row_text[line_columns];

template <class T> T& at(Card4p* c, const column& col) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(c) + col.offset);
}

// The texts that travel with the card but are not part of its line.
constexpr PyObject* Card4p::*outside_line[] = {&Card4p::dca_file, &Card4p::flux_file,
                                               &Card4p::geo_file, &Card4p::jpl_file,
                                               &Card4p::jpl_start, &Card4p::jpl_stop};

PyObject* name_card_type;
PyObject* default_reference_offset;  // 15 blanks

// ---- methods -----------------------------------------------------------------

PyObject* load_default_body(Card4p* self) {
    for (const column& col : line_table)
        if (col.what == kind::integer) at<int32_t>(self, col) = 0;
    self->geo_model = 12;
    self->n_terms = 4;
    self->init_step_size = 1.0;
    vorn::assign_field(self->reference_offset, default_reference_offset);
    static vorn::interned card_4p{"4P"};
    if (!card_4p.get()) return nullptr;
    vorn::assign_field(self->card_type, card_4p.get());
    Py_RETURN_NONE;
}

// A value wider than its columns would shift every later field and read back
// as different settings, so it is refused rather than written.
PyObject* formatted(Card4p* self, const column& col, PyObject* spec) {
    vorn::ref value;
    switch (col.what) {
        case kind::integer: value = vorn::ref::steal(vorn::from(at<int32_t>(self, col))); break;
        case kind::real: value = vorn::ref::steal(vorn::from(at<double>(self, col))); break;
        case kind::text: {
            PyObject* t = at<PyObject*>(self, col);
            value = vorn::ref::borrow(t ? t : Py_None);
            break;
        }
        case kind::card_type:
            // Looked up on the object, so a subclass's class attribute is written.
            value = vorn::ref::steal(PyObject_GetAttr(obj(self), name_card_type));
            break;
        case kind::blanks: return Py_NewRef(spec);
    }
    if (!value) return nullptr;
    vorn::ref text = vorn::ref::steal(PyObject_Format(value.get(), spec));
    if (!text) return nullptr;
    if (col.what != kind::card_type && PyUnicode_GET_LENGTH(text.get()) > col.width) {
        PyErr_Format(PyExc_ValueError, "%s: '%U' is wider than its %zd column%s of the 4P line",
                     col.field, text.get(), col.width, col.width == 1 ? "" : "s");
        return nullptr;
    }
    return text.release();
}

PyObject* to_line_4p_body(Card4p* self) {
    vorn::ref pieces = vorn::ref::steal(PyList_New(line_columns));
    if (!pieces) return nullptr;
    for (size_t i = 0; i < line_columns; ++i) {
        PyObject* piece = formatted(self, line_table[i], row_text[i]);
        if (!piece) return nullptr;
        PyList_SET_ITEM(pieces.get(), i, piece);
    }
    static vorn::interned empty{""};
    return empty.get() ? PyUnicode_Join(empty.get(), pieces.get()) : nullptr;
}

// The text of one row: a single character (IndexError past the end, as
// indexing does) or a slice (shorter or empty past the end).
vorn::ref row_slice(PyObject* line, const column& col) {
    Py_ssize_t n = PyUnicode_GET_LENGTH(line);
    if (col.how == read::character && col.first >= n) {
        PyErr_SetString(PyExc_IndexError, "string index out of range");
        return {};
    }
    return vorn::ref::steal(PyUnicode_Substring(line, col.first, col.first + col.width));
}

// Every value is stored as soon as it is converted: a failure leaves the
// fields before it updated.
bool read_row(Card4p* self, PyObject* line, const column& col) {
    vorn::ref text = row_slice(line, col);
    if (!text) return false;
    switch (col.what) {
        case kind::integer: {
            vorn::ref v = vorn::ref::steal(PyLong_FromUnicodeObject(text.get(), 10));
            int32_t x;
            if (!v || !vorn::to_int32(v.get(), x)) return false;
            at<int32_t>(self, col) = x;
            return true;
        }
        case kind::real: {
            vorn::ref v = vorn::ref::steal(PyFloat_FromString(text.get()));
            if (!v) return false;
            at<double>(self, col) = PyFloat_AS_DOUBLE(v.get());
            return true;
        }
        case kind::text:
        case kind::card_type:
            vorn::assign_field(at<PyObject*>(self, col), text.get());
            return true;
        case kind::blanks: return true;
    }
    return true;
}

PyObject* load_line_4p_body(Card4p* self, PyObject* line) {
    if (!PyUnicode_Check(line)) {
        // Other sliceable values (bytes index to integers) would be read as
        // wrong settings, so they are refused before anything is stored.
        PyMappingMethods* mp = Py_TYPE(line)->tp_as_mapping;
        if (mp && mp->mp_subscript)
            return PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "str",
                                Py_TYPE(line)->tp_name);
        return PyErr_Format(PyExc_TypeError, "'%.200s' object is unsliceable",
                            Py_TYPE(line)->tp_name);
    }
    for (const column& col : line_table)
        if (col.how != read::no && !read_row(self, line, col)) return nullptr;
    Py_RETURN_NONE;
}

constexpr char load_default_doc[] = "Resets the settings of the line to their defaults.";
constexpr char to_line_4p_doc[] = "The 4P card line of the settings.";
constexpr char load_line_4p_doc[] = "Reads the settings from a 4P card line.";
using load_default = vorn::method<"load_default", vorn::object_result, load_default_body,
                                 load_default_doc>;
using to_line_4p = vorn::method<"to_line_4p", vorn::text_result, to_line_4p_body, to_line_4p_doc>;
using load_line_4p = vorn::method<"load_line_4p", vorn::object_result, load_line_4p_body,
                                 load_line_4p_doc, vorn::object_param<"line_4p">>;
using slots = vorn::class_methods<&table, vorn::method_list<load_default, to_line_4p, load_line_4p>>;

// ---- construction ------------------------------------------------------------

// Runs once the record is allocated with its text fields None: the defaults
// or the given line, through the table so that a subclass's override runs,
// then the texts outside the line.
int finish(PyObject* self, const vorn::arg_value* values) {
    PyObject* line = values[0].obj;
    Card4p* c = card(self);
    // Equality, not identity: an object equal to None also asks for the defaults.
    vorn::ref eq = vorn::ref::steal(PyObject_RichCompare(line, Py_None, Py_EQ));
    int is_none = eq ? PyObject_IsTrue(eq.get()) : -1;
    if (is_none < 0) return -1;
    vorn::ref r = vorn::ref::steal(is_none ? c->__pyx_vtab->load_default(c, 0)
                                           : c->__pyx_vtab->load_line_4p(c, line, 0));
    if (!r) return -1;
    const std::string blanks(512, ' ');
    for (auto field : outside_line) {
        vorn::ref s = vorn::ref::steal(PyUnicode_FromStringAndSize(blanks.data(), 512));
        if (!s) return -1;
        vorn::assign_field(c->*field, s.get());
    }
    return 0;
}

#define SETTING(f) vorn::field{#f, &Card4p::f}.not_arg()
#define TEXT(f) vorn::field{#f, &Card4p::f}.text().not_arg()
const vorn::field fields[] = {
    vorn::finish_arg<PyObject*>("line_4p"),
    SETTING(geo_model), SETTING(geo_pert), SETTING(drag_pert), SETTING(solar_rad_pert),
    SETTING(lunar_solar_pert), SETTING(f10), SETTING(f10_avg), SETTING(ap), SETTING(geo_trunc),
    SETTING(step_conv), SETTING(og_pert), SETTING(tide_pert), SETTING(coord_sys),
    SETTING(out_coord_sys), TEXT(reference_offset), SETTING(n_terms), SETTING(reeval),
    SETTING(integ_step_mode), SETTING(interp_mode), SETTING(input_vector), SETTING(_decay_control),
    SETTING(step_size_method), SETTING(init_step_size), TEXT(card_type),
    TEXT(dca_file), TEXT(flux_file), TEXT(geo_file), TEXT(jpl_file), TEXT(jpl_start),
    TEXT(jpl_stop),
};
#undef SETTING
#undef TEXT

const vorn::record_spec spec{.name = VORN_CLASS_NAME(Card4p),
                       .size = sizeof(Card4p),
                       .doc = "The 4P control card, from a line or with "
                              "default settings.",
                       .fields = fields,
                       .table = &table,
                       .describe = slots::describe,
                       .methods = slots::defs(),
                       .ready = slots::ready,
                       .finish = finish};

int exec(PyObject* m) {
    for (size_t i = 0; i < line_columns; ++i) {
        const column& col = line_table[i];
        row_text[i] = col.what == kind::blanks
                          ? PyUnicode_FromString(std::string(col.width, ' ').c_str())
                          : vorn::intern(col.spec);
        if (!row_text[i]) return -1;
    }
    name_card_type = vorn::intern("card_type");
    default_reference_offset = PyUnicode_FromString(std::string(15, ' ').c_str());
    if (!name_card_type || !default_reference_offset) return -1;
    slots::fill();
    return vorn::define_record<spec>(m, Card4p_Type);
}

}  // namespace

VORN_MODULE(form_four, exec)
