/*
 * Runtime helpers of the service frame that reach other Python modules and classes by name.
 * import_name performs `from module import name`, and import_names binds Services and
 * DllMainService, then each need, into the service module. The remaining helpers look a class up
 * in the module's globals and call it with no arguments, which gives its singleton.
 * construct_services does this for each named service in turn, register_service passes the
 * instance to Services().initialize_service, and root_handle reads DllMainService().apptr as an
 * int64.
 */
#include "vorn/services/frame.hpp"
#include "vorn/runtime/module.hpp"

namespace vorn::services {

ref import_name(const python_class& c) {
    ref m = ref::steal(PyImport_ImportModule(c.module));
    if (!m) return {};
    ref v = ref::steal(PyObject_GetAttrString(m.get(), c.name));
    // Only an AttributeError becomes ImportError; other lookup errors pass through as raised.
    if (!v && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "cannot import name %s", c.name);
    }
    return v;
}

int import_names(PyObject* module, std::span<const python_class> needs) {
    static constexpr python_class always[] = {classes::Services, classes::DllMainService};
    // The two fixed names come first, so every service module binds them before its own needs.
    for (std::span<const python_class> list : {std::span<const python_class>(always), needs}) {
        for (const python_class& c : list) {
            ref v = import_name(c);
            if (!v || PyModule_AddObjectRef(module, c.name, v.get()) < 0) return -1;
        }
    }
    return 0;
}

namespace {
// The singleton of the class named `name` in the module's globals, as
// `Name()` gives it.
ref call_global(PyObject* globals, PyObject* name) {
    // A null name, as a failed interning leaves, gives an empty ref without any call.
    PyObject* cls = name ? module_global(globals, name) : nullptr;
    return cls ? ref::steal(PyObject_CallNoArgs(cls)) : ref{};
}
}  // namespace

bool construct_services(PyObject* globals, PyObject* const* names, size_t n) {
    // Stops at the first construction that fails, so later services stay unconstructed.
    for (size_t i = 0; i < n; ++i)
        if (!call_global(globals, names[i])) return false;
    return true;
}

bool register_service(PyObject* globals, PyObject* self) {
    static interned services{classes::Services.name}, initialize_service{"initialize_service"};
    PyObject* method = initialize_service.get();
    ref registry = method ? call_global(globals, services.get()) : ref{};
    return registry && ref::steal(PyObject_CallMethodOneArg(registry.get(), method, self));
}

bool root_handle(PyObject* globals, int64_t& out) {
    static interned root{classes::DllMainService.name}, apptr{"apptr"};
    PyObject* attr = apptr.get();
    ref service = attr ? call_global(globals, root.get()) : ref{};
    ref handle = service ? ref::steal(PyObject_GetAttr(service.get(), attr)) : ref{};
    return handle && to_int64(handle.get(), out);
}

bool binding_present(PyObject* binding, const char* attr) {
    // Any binding other than None passes; the error matches the one that attribute access on None
    // raises.
    if (binding != Py_None) return true;
    PyErr_Format(PyExc_AttributeError, "'NoneType' object has no attribute '%s'", attr);
    return false;
}

}  // namespace vorn::services
