// AstroError: an error recorded against a key - the native value, where it was
// recorded from, and the native library's message.
#include "vorn/runtime/runtime.hpp"

namespace {

struct AstroError {
    PyObject_HEAD
    PyObject* error_value;
    PyObject* trace;
    PyObject* message;
};

PyTypeObject AstroError_Type;
vorn::signature init_sig{"__cinit__", 3, {"error_value", "trace", "message"}};
vorn::signature trace_sig{"get_caller_trace", 0, {"depth"}};

PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* a[3];
    if (!vorn::parse_args(init_sig, args, kwds, a)) return nullptr;
    PyObject* self = t->tp_alloc(t, 0);
    if (!self) return nullptr;
    auto* e = reinterpret_cast<AstroError*>(self);
    e->error_value = Py_NewRef(a[0]);
    e->trace = Py_NewRef(a[1]);
    e->message = Py_NewRef(a[2]);
    return self;
}

// Errors hold whatever the caller hands them, other errors included.
const vorn::object_member members[] = {vorn::member(&AstroError::error_value),
                                       vorn::member(&AstroError::trace),
                                       vorn::member(&AstroError::message)};
const vorn::object_fields fields{members};
using life = vorn::lifecycle<fields>;

PyObject* repr(PyObject* self) {
    auto* e = reinterpret_cast<AstroError*>(self);
    return PyUnicode_FromFormat("AstroError(error_value=%R, message=%R)",
                                e->error_value ? e->error_value : Py_None,
                                e->message ? e->message : Py_None);
}

PyObject* str(PyObject* self) {
    auto* e = reinterpret_cast<AstroError*>(self);
    return PyObject_Str(e->message ? e->message : Py_None);
}

// The innermost `depth` frames of the Python stack at the call (oldest first).
PyObject* get_caller_trace(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* a[1];
    if (!vorn::parse_args(trace_sig, args, nargs, kwnames, a)) return nullptr;
    int32_t depth = 4;
    if (!vorn::unpack(trace_sig, a, depth)) return nullptr;
    vorn::ref extract = vorn::import_from("traceback", "extract_stack");
    if (!extract) return nullptr;
    return PyObject_CallFunction(extract.get(), "Oi", Py_None, depth);
}

PyMethodDef methods[] = {
    {"get_caller_trace", vorn::fastcall(get_caller_trace),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "The innermost `depth` frames of the caller's stack."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    vorn::ro_object<&AstroError::error_value>("error_value", "The native value in error."),
    vorn::ro_object<&AstroError::trace>("trace", "Where the error was recorded."),
    vorn::ro_object<&AstroError::message>("message", "The native library's message."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    return vorn::define_class(m, AstroError_Type,
                              {.name = "vorn.data.astro_error.AstroError",
                               .size = sizeof(AstroError),
                               .doc = "An error recorded against a key.",
                               .new_ = tp_new,
                               .dealloc = life::dealloc,
                               .traverse = life::traverse,
                               .clear = life::clear,
                               .methods = methods,
                               .getset = getset,
                               .repr = repr,
                               .str = str,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(astro_error, "vorn.data.astro_error", exec)
