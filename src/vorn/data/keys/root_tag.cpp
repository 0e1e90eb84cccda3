// _AstroKey: records errors against a native key. The error record is built
// by the outside AstroError with the root library's last error message.
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/data/astro_error.hpp"
#include "vorn/runtime/runtime.hpp"
#include "vorn/services/service_classes.hpp"
#include <utility>

namespace {

using Self = _AstroKey;
// Type object that class_methods::define fills in exec.
PyTypeObject AstroKey_Type;
// Method table for every _AstroKey; construct_key stores its address in each new object, and
// subclasses copy its add_error into their own tables.
_AstroKey_table table;
// Globals are looked up at the call, as the module's own code would.
PyObject* module_dict = nullptr;
// Names interned once at load.
PyObject* name_AstroError = nullptr;
PyObject* name_DllMainService = nullptr;
PyObject* name_get_caller_trace = nullptr;
PyObject* name_GetLastErrMsg = nullptr;

// Records a bad key value. has_errors is set first, so it stays 1 even when building the error
// fails later. It then builds AstroError(error_value, trace, message) and appends the result to
// errors. It returns None, or nullptr with the Python error set.
PyObject* add_error(Self* self, PyObject* error_value) {
    self->has_errors = 1;
    PyObject* error_cls = vorn::module_global(module_dict, name_AstroError);
    if (!error_cls) return nullptr;
    vorn::ref depth = vorn::ref::steal(PyLong_FromLong(4));
    if (!depth) return nullptr;
    vorn::ref trace = vorn::ref::steal(
        PyObject_CallMethodOneArg(error_cls, name_get_caller_trace, depth.get()));
    if (!trace) return nullptr;
    PyObject* service_cls = vorn::module_global(module_dict, name_DllMainService);
    if (!service_cls) return nullptr;
    // A DllMainService instance is made on each call only to ask it for the last native error
    // message.
    vorn::ref service = vorn::ref::steal(PyObject_CallNoArgs(service_cls));
    if (!service) return nullptr;
    vorn::ref message =
        vorn::ref::steal(PyObject_CallMethodNoArgs(service.get(), name_GetLastErrMsg));
    if (!message) return nullptr;
    // AstroError is looked up again instead of reusing error_cls, because the Python calls in
    // between may have rebound the module global.
    if (!(error_cls = vorn::module_global(module_dict, name_AstroError))) return nullptr;
    vorn::ref error = vorn::ref::steal(
        PyObject_CallFunctionObjArgs(error_cls, error_value, trace.get(), message.get(), nullptr));
    if (!error) return nullptr;
    // If appending fails, has_errors is already 1 but errors gains no entry.
    if (vorn::append_to_field(self->errors, error.get()) < 0) return nullptr;
    Py_RETURN_NONE;
}

// Docstring for add_error.
constexpr char add_error_doc[] =
    "Adds an error on the satellite key\n"
    "error_value is the object which was invalid resulting in the error needing to be recorded";
using methods = vorn::method_list<vorn::method<"add_error", vorn::object_result, add_error,
                                               add_error_doc, vorn::object_param<"error_value">>>;

// tp_alloc zeroes has_errors and is_loaded; construct_key then sets the table and a new empty
// errors list, and on failure the ref drops the half-built object.
PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
    vorn::ref self = vorn::ref::steal(t->tp_alloc(t, 0));
    if (!self || !construct_key(reinterpret_cast<Self*>(self.get()), &table)) return nullptr;
    return self.release();
}

// A key cleared by the collector keeps None in its place.
const vorn::object_member members[] = {vorn::member(&Self::errors)};
// The lifecycle's dealloc, traverse and clear act on errors, the only object reference an
// _AstroKey holds.
const vorn::object_fields fields{members};
using life = vorn::lifecycle<fields>;

// The base has no key of its own, so reading key on a bare _AstroKey gives -1; key classes add a
// key getter in their own getset.
PyObject* get_key(PyObject*, void*) { return PyLong_FromLong(-1); }

// has_errors and is_loaded are int32 flags that Python sees as booleans; errors is read-only, so
// it changes only through add_error.
PyGetSetDef getset[] = {
    {"key", get_key, nullptr, "The kelvaras key for this object int32 or int64", nullptr},
    vorn::ro_object<&Self::errors>("errors", "A list of errors generated using this key"),
    vorn::truth<&Self::has_errors>("has_errors", "True if errors were generated using this key"),
    vorn::truth<&Self::is_loaded>("is_loaded",
                                  "True if the key is loaded correctly into the kelvara dlls"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Sets module_dict and the interned names, then publishes AstroError and DllMainService as module
// globals, because add_error finds them by name at call time. The class is defined last.
int exec(PyObject* m) {
    constexpr auto& root = vorn::services::classes::DllMainService;
    module_dict = PyModule_GetDict(m);
    // A name interned by an earlier run of exec is kept and not interned again.
    for (auto [slot, text] : {std::pair{&name_AstroError, AstroError_class.name},
                              {&name_DllMainService, root.name},
                              {&name_get_caller_trace, "get_caller_trace"},
                              {&name_GetLastErrMsg, "GetLastErrMsg"}})
        if (!*slot && !(*slot = vorn::intern(text))) return -1;
    // If the import or the add fails, exec stops with -1 before the class is defined.
    vorn::ref error_cls = vorn::import_from(AstroError_class.module, AstroError_class.name);
    if (!error_cls || vorn::add_object(m, AstroError_class.name, error_cls.get()) < 0) return -1;
    vorn::ref service_cls = vorn::import_from(root.module, root.name);
    if (!service_cls || vorn::add_object(m, root.name, service_cls.get()) < 0) return -1;
    return vorn::class_methods<&table, methods>::define(
        m, AstroKey_Type,
        {.name = VORN_CLASS_NAME(_AstroKey),
         .size = sizeof(Self),
         .doc = "Base class of the native library's keys.\n\n"
                "Available key types:\n"
                "    ObsKey: observations\n"
                "    SatKey: satellites\n"
                "    SenKey: sensors\n"
                "    SenSatKey: sensor satellite pairs",
         .new_ = tp_new,
         .dealloc = life::dealloc,
         .traverse = life::traverse,
         .clear = life::clear,
         .getset = getset,
         .refuse_pickling = vorn::nontrivial_cinit,
         .text_signature = vorn::any_arguments});
}

}  // namespace

// Registers exec as the root_tag module's initialization step.
VORN_MODULE(root_tag, exec)
