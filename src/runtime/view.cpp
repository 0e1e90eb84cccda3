/*
 * Exposes a record's array of doubles, int32s or int64s to Python as a writable one-dimensional
 * view that reads and writes elements in place, using a base pointer and a byte stride. An integer
 * key reads or writes one element. A slice makes a new view over the same storage and owner, with
 * the stride scaled by the step. The buffer protocol hands out that same memory. The class is made
 * once per interpreter and shared through the interpreter's state dictionary, and new_view gets it
 * through view_type before allocating.
 */
#include "vorn/runtime/view.hpp"
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/kinds.hpp"
#include "vorn/runtime/types.hpp"

namespace vorn {

namespace {

// Elements are doubles, int32s or int64s (kinds.hpp), formatted with the
// letters of Python's struct module.
struct view_object {
    PyObject_HEAD
    PyObject* owner;       // the record whose storage `data` points into
    char* data;            // first element
    Py_ssize_t len;
    Py_ssize_t stride;     // bytes from one element to the next (negative after a reversing slice)
    // Always size_of(format), set once in new_view; contiguous and getbuffer compare the stride
    // and byte length against it.
    Py_ssize_t itemsize;
    value_kind format;
};

view_object* as_view(PyObject* o) { return reinterpret_cast<view_object*>(o); }

// One letter plus its terminator in static storage, so format_text can return a pointer that
// getbuffer stores in b->format without copying.
template <value_kind K> constexpr char format_of[] = {struct_letter(K), '\0'};

const char* format_text(value_kind k) {
    switch (k) {
        case value_kind::f64: return format_of<value_kind::f64>;
        case value_kind::i32: return format_of<value_kind::i32>;
        // Any kind other than f64 and i32 falls to the int64 letter, the same default size_of,
        // read and write take.
        default: return format_of<value_kind::i64>;
    }
}

Py_ssize_t size_of(value_kind k) {
    switch (k) {
        case value_kind::f64: return sizeof(double);
        case value_kind::i32: return sizeof(int32_t);
        default: return sizeof(int64_t);
    }
}

// Returns a new reference, or null with an exception set when the class cannot be made or
// allocation fails; GC tracking starts only after every field is set, since traverse reads owner.
PyObject* new_view(PyObject* owner, char* data, Py_ssize_t len, Py_ssize_t stride, value_kind k) {
    PyTypeObject* t = view_type();
    if (!t) return nullptr;
    view_object* v = PyObject_GC_New(view_object, t);
    if (!v) return nullptr;
    v->owner = Py_NewRef(owner);
    v->data = data;
    v->len = len;
    v->stride = stride;
    v->itemsize = size_of(k);
    v->format = k;
    PyObject_GC_Track(v);
    return reinterpret_cast<PyObject*>(v);
}

// No bounds check: callers pass an index already checked against len. With stride -24, index 2
// lies 48 bytes before data.
char* element(view_object* v, Py_ssize_t i) { return v->data + i * v->stride; }

template <class T> PyObject* read_as(char* p) { return from(*reinterpret_cast<T*>(p)); }
// Converts into a local first, so the element stays unchanged when to reports failure.
template <class T> int write_as(char* p, PyObject* value) {
    T x;
    if (!to(value, x)) return -1;
    *reinterpret_cast<T*>(p) = x;
    return 0;
}

PyObject* read(view_object* v, Py_ssize_t i) {
    char* p = element(v, i);
    switch (v->format) {
        case value_kind::f64: return read_as<double>(p);
        case value_kind::i32: return read_as<int32_t>(p);
        default: return read_as<int64_t>(p);
    }
}

int write(view_object* v, Py_ssize_t i, PyObject* value) {
    char* p = element(v, i);
    switch (v->format) {
        case value_kind::f64: return write_as<double>(p, value);
        case value_kind::i32: return write_as<int32_t>(p, value);
        default: return write_as<int64_t>(p, value);
    }
}

// The element index a key names, negative counting from the end; -1 with an
// exception set when it is out of range or not an index.
Py_ssize_t index_of(view_object* v, PyObject* key) {
    // Passing IndexError makes an integer too large for Py_ssize_t raise IndexError instead of
    // OverflowError. With len 5, key -2 becomes 3, and -6 becomes -1 and is refused.
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) return -1;
    if (i < 0) i += v->len;
    if (i < 0 || i >= v->len) {
        PyErr_SetString(PyExc_IndexError, "view index out of range");
        return -1;
    }
    return i;
}

PyObject* key_type_error(PyObject* key) {
    PyErr_Format(PyExc_TypeError, "view indices must be integers or slices, not %.200s",
                 Py_TYPE(key)->tp_name);
    return nullptr;
}

Py_ssize_t length(PyObject* self) { return as_view(self)->len; }

PyObject* item(PyObject* self, Py_ssize_t i) {
    view_object* v = as_view(self);
    // Iterating a view calls this slot with rising i and stops at the IndexError raised once i
    // reaches len.
    if (i < 0 || i >= v->len) {
        PyErr_SetString(PyExc_IndexError, "view index out of range");
        return nullptr;
    }
    return read(v, i);
}

PyObject* subscript(PyObject* self, PyObject* key) {
    view_object* v = as_view(self);
    if (PySlice_Check(key)) {
        Py_ssize_t start, stop, step;
        if (PySlice_Unpack(key, &start, &stop, &step) < 0) return nullptr;
        // With len 10, stride 8 and [8:2:-3]: n is 2 (elements 8 and 5), data moves 64 bytes, and
        // the new stride is -24.
        Py_ssize_t n = PySlice_AdjustIndices(v->len, &start, &stop, step);
        // An empty or one-element slice keeps the stride, so no product can overflow.
        char* data = n > 0 ? element(v, start) : v->data;
        Py_ssize_t stride = n > 1 ? v->stride * step : v->stride;
        return new_view(v->owner, data, n, stride, v->format);
    }
    // Bools and ints pass this check; floats and strings get the TypeError.
    if (!PyIndex_Check(key)) return key_type_error(key);
    Py_ssize_t i = index_of(v, key);
    if (i < 0) return nullptr;
    return read(v, i);
}

int ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
    view_object* v = as_view(self);
    // A null value means deletion (del v[i]), which a view cannot do since its length is fixed by
    // the owner's storage.
    if (!value) {
        PyErr_SetString(PyExc_TypeError, "view elements cannot be deleted");
        return -1;
    }
    if (!PyIndex_Check(key)) {
        if (PySlice_Check(key))
            PyErr_SetString(PyExc_TypeError, "view slices cannot be assigned: write the elements");
        else
            key_type_error(key);
        return -1;
    }
    Py_ssize_t i = index_of(v, key);
    if (i < 0) return -1;
    return write(v, i, value);
}

// Lengths 0 and 1 count as contiguous whatever the stride, such as a one-element slice of a
// reversed view.
bool contiguous(view_object* v) { return v->len <= 1 || v->stride == v->itemsize; }

int getbuffer(PyObject* self, Py_buffer* b, int flags) {
    view_object* v = as_view(self);
    bool want_strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES;
    bool want_contiguous = (flags & PyBUF_C_CONTIGUOUS) == PyBUF_C_CONTIGUOUS ||
                           (flags & PyBUF_F_CONTIGUOUS) == PyBUF_F_CONTIGUOUS ||
                           (flags & PyBUF_ANY_CONTIGUOUS) == PyBUF_ANY_CONTIGUOUS;
    // A consumer that does not take strides assumes packed elements, so a strided view is refused
    // unless strides are accepted and no contiguity was asked for.
    if ((!want_strides || want_contiguous) && !contiguous(v)) {
        PyErr_SetString(PyExc_BufferError, "view is not contiguous");
        b->obj = nullptr;
        return -1;
    }
    b->buf = v->data;
    b->obj = Py_NewRef(self);
    // Bytes, not elements: 4 doubles give 32.
    b->len = v->len * v->itemsize;
    b->readonly = 0;
    b->itemsize = v->itemsize;
    b->format = (flags & PyBUF_FORMAT) ? const_cast<char*>(format_text(v->format)) : nullptr;
    b->ndim = 1;
    // shape and strides point into the view itself, which b->obj keeps alive until the buffer is
    // released.
    b->shape = (flags & PyBUF_ND) == PyBUF_ND ? &v->len : nullptr;
    b->strides = want_strides ? &v->stride : nullptr;
    b->suboffsets = nullptr;
    b->internal = nullptr;
    return 0;
}

PyObject* get_shape(PyObject* self, void*) { return Py_BuildValue("(n)", as_view(self)->len); }
PyObject* get_ndim(PyObject*, void*) { return PyLong_FromLong(1); }
PyObject* get_itemsize(PyObject* self, void*) {
    return PyLong_FromSsize_t(as_view(self)->itemsize);
}
PyObject* get_nbytes(PyObject* self, void*) {
    // Counts element bytes only, whatever the stride, matching the buffer's len.
    return PyLong_FromSsize_t(as_view(self)->len * as_view(self)->itemsize);
}
PyObject* get_format(PyObject* self, void*) {
    return PyUnicode_FromString(format_text(as_view(self)->format));
}

int traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(as_view(self)->owner);
    return 0;
}

// No tp_clear: the owner must stay while the view exists, and a cycle through
// a view is broken at the record's side (its instance dict).
void dealloc(PyObject* self) {
    // Untracked before owner is dropped, so a collection never traverses a half-freed view.
    PyObject_GC_UnTrack(self);
    Py_CLEAR(as_view(self)->owner);
    PyObject_GC_Del(self);
}

PySequenceMethods as_sequence = {length, nullptr, nullptr, item, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr};
// obj[key] uses these mapping slots first; the sequence slot serves iteration and the PySequence
// calls.
PyMappingMethods as_mapping = {length, subscript, ass_subscript};
PyBufferProcs as_buffer = {getbuffer, nullptr};

PyGetSetDef getset[] = {
    {"shape", get_shape, nullptr, "(number of elements,)", nullptr},
    {"ndim", get_ndim, nullptr, "Always 1.", nullptr},
    {"itemsize", get_itemsize, nullptr, "Bytes per element.", nullptr},
    {"nbytes", get_nbytes, nullptr, "Bytes of all elements.", nullptr},
    {"format", get_format, nullptr, "Element format: \"d\", \"i\", \"q\" or \"b\".", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Its slots are filled in by view_type just before PyType_Ready, only when this copy becomes the
// shared class.
PyTypeObject local_type = make_type("vorn.runtime.view", sizeof(view_object),
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);

// The key names the layout of view_object: a module built against another
// layout registers (and uses) a class of its own instead of misreading views.
constexpr const char* registry_key = "vorn.runtime.view/2";

}  // namespace

// Every module links its own copy of the runtime; the first one to make a
// view registers its class with the interpreter and the others use that one,
// so all views share one class.
PyTypeObject* view_type() {
    // Cached per copy of the runtime after the first successful lookup or registration.
    static PyTypeObject* type = nullptr;
    if (type) return type;
    PyObject* shared = PyInterpreterState_GetDict(PyInterpreterState_Get());
    if (!shared) {
        PyErr_SetString(PyExc_RuntimeError, "no interpreter state dictionary");
        return nullptr;
    }
    PyObject* cap = PyDict_GetItemString(shared, registry_key);
    if (cap) {
        // The capsule's name must match registry_key, so a capsule under another name makes this
        // return null with an exception set.
        type = static_cast<PyTypeObject*>(PyCapsule_GetPointer(cap, registry_key));
        return type;
    }
    if (PyErr_Occurred()) return nullptr;
    local_type.tp_doc = "Typed view over a record's array.";
    local_type.tp_dealloc = dealloc;
    local_type.tp_traverse = traverse;
    local_type.tp_as_sequence = &as_sequence;
    local_type.tp_as_mapping = &as_mapping;
    local_type.tp_as_buffer = &as_buffer;
    local_type.tp_getset = getset;
    if (PyType_Ready(&local_type) < 0) return nullptr;
    ref c = ref::steal(PyCapsule_New(&local_type, registry_key, nullptr));
    if (!c || PyDict_SetItemString(shared, registry_key, c.get()) < 0) return nullptr;
    // Cached only after registration succeeded, so a failure leaves type null and the next call
    // tries again.
    type = &local_type;
    return type;
}

// Each overload makes a packed view with the stride equal to the element size. The owner gets a
// new reference and must keep data valid for as long as it lives.
PyObject* make_view(PyObject* owner, double* data, Py_ssize_t n) {
    return new_view(owner, reinterpret_cast<char*>(data), n, sizeof(double), value_kind::f64);
}

PyObject* make_view(PyObject* owner, int32_t* data, Py_ssize_t n) {
    return new_view(owner, reinterpret_cast<char*>(data), n, sizeof(int32_t), value_kind::i32);
}

PyObject* make_view(PyObject* owner, int64_t* data, Py_ssize_t n) {
    return new_view(owner, reinterpret_cast<char*>(data), n, sizeof(int64_t), value_kind::i64);
}

}  // namespace vorn
