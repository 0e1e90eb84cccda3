// AstroError: an error recorded against a key - the native value, where it was
// recorded from, and the native library's message.
#include "vorn/data/astro_error.hpp"
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

// Each field holds a strong reference taken by construct, and the lifecycle handlers built from
// the same members release them. After a clear a field may be null, which is why repr and str
// check for null.
struct AstroError {
    PyObject_HEAD
    PyObject* error_value;
    PyObject* trace;
    PyObject* message;
};

PyTypeObject AstroError_Type;

// Allocates through the type's own tp_alloc so a subclass gets its full size, then takes a new
// reference to each argument without checking its type. If allocation fails, null is returned and
// no field is set.
PyObject* construct(PyTypeObject* t, PyObject* error_value, PyObject* trace, PyObject* message) {
    PyObject* self = t->tp_alloc(t, 0);
    if (!self) return nullptr;
    auto* e = reinterpret_cast<AstroError*>(self);
    e->error_value = Py_NewRef(error_value);
    e->trace = Py_NewRef(trace);
    e->message = Py_NewRef(message);
    return self;
}
using init = vorn::constructor<construct, vorn::object_param<"error_value">,
                               vorn::object_param<"trace">, vorn::object_param<"message">>;

// Errors hold whatever the caller hands them, other errors included.
const vorn::object_member members[] = {vorn::member(&AstroError::error_value),
                                       vorn::member(&AstroError::trace),
                                       vorn::member(&AstroError::message)};
// Giving vorn::lifecycle the same member list keeps dealloc, traverse and clear in step with
// exactly the three references that construct takes.
const vorn::object_fields fields{members};
using life = vorn::lifecycle<fields>;

// The trace is left out: with error_value 3 and message 'bad' the result reads
// AstroError(error_value=3, message='bad').
PyObject* repr(PyObject* self) {
    auto* e = reinterpret_cast<AstroError*>(self);
    return PyUnicode_FromFormat("AstroError(error_value=%R, message=%R)",
                                e->error_value ? e->error_value : Py_None,
                                e->message ? e->message : Py_None);
}

// Only the message is shown, so str of that error is just bad, and a null message shows as None.
PyObject* str(PyObject* self) {
    auto* e = reinterpret_cast<AstroError*>(self);
    return PyObject_Str(e->message ? e->message : Py_None);
}

// The innermost `depth` frames of the Python stack at the call (oldest first).
PyObject* caller_trace(int32_t depth) {
    vorn::ref extract = vorn::import_from("traceback", "extract_stack");
    if (!extract) return nullptr;
    // Passing None as the frame starts the walk at the current Python frame, which is the caller's
    // because this native function adds no frame of its own; depth 0 gives an empty summary.
    return PyObject_CallFunction(extract.get(), "Oi", Py_None, depth);
}
constexpr char trace_doc[] = "The innermost `depth` frames of the caller's stack.";
using get_caller_trace =
    vorn::function<"get_caller_trace", vorn::object_result, caller_trace, trace_doc,
                   vorn::defaulted<vorn::arg<int32_t, "depth">, "4", 4>>;

PyGetSetDef getset[] = {
    vorn::ro_object<&AstroError::error_value>("error_value", "The native value in error."),
    vorn::ro_object<&AstroError::trace>("trace", "Where the error was recorded."),
    vorn::ro_object<&AstroError::message>("message", "The native library's message."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    // get_caller_trace goes into the class's method table rather than the module's, and a failed
    // build aborts the module's exec.
    PyMethodDef* defs = vorn::method_defs<get_caller_trace::static_def>();
    if (!defs) return -1;
    return vorn::define_class(m, AstroError_Type,
                              {.name = VORN_NAMED_CLASS_NAME(AstroError_class),
                               .size = sizeof(AstroError),
                               .doc = "An error recorded against a key.",
                               .new_ = init::tp_new,
                               .dealloc = life::dealloc,
                               .traverse = life::traverse,
                               .clear = life::clear,
                               .methods = defs,
                               .getset = getset,
                               .repr = repr,
                               .str = str,
                               .refuse_pickling = vorn::nontrivial_cinit,
                               .params = init::params,
                               .nparams = init::count});
}

}  // namespace

VORN_MODULE(astro_error, exec)
