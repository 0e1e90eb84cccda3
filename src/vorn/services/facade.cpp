#include "vorn/services/facade.hpp"
#include <string>
#include "vorn/runtime/ref.hpp"
#include "vorn/runtime/embed.hpp"
#include "vorn/services/frame.hpp"
#include "vorn/metasingleton.hpp"

namespace vorn::services {

namespace {

// deinitialize of the facade `name`: a plain Python function of the module
// (so it binds like one), looking its class up by name at the call.
ref make_deinitialize(PyObject* module, const std::string& name) {
    std::string source = "def deinitialize(self):\n"
                         "    super(" + name + ", self).deinitialize()\n"
                         "    " + name + "._deleteInstance(" + name + ")\n";
    if (run_embedded(module, {source.c_str(), nullptr}) < 0) return {};
    PyObject* globals = PyModule_GetDict(module);
    ref fn = ref::borrow(PyDict_GetItemString(globals, "deinitialize"));
    if (!fn || PyDict_DelItemString(globals, "deinitialize") < 0) return {};
    ref qualname = ref::steal(PyUnicode_FromString((name + ".deinitialize").c_str()));
    if (!qualname || PyObject_SetAttrString(fn.get(), "__qualname__", qualname.get()) < 0) return {};
    return fn;
}

}  // namespace

// (std::bad_alloc reaches the module's exec barrier as MemoryError.)
int define_facade(PyObject* module, const char* name, std::span<const class_import> classes) {
    PyTypeObject* base = import_classes(classes);
    if (!base) return -1;
    ref meta = import_name(Metasingleton_class);
    if (!meta || PyModule_AddObjectRef(module, Metasingleton_class.name, meta.get()) < 0) return -1;

    ref cls_name = ref::steal(PyUnicode_FromString(name));
    ref bases = ref::steal(PyTuple_Pack(1, reinterpret_cast<PyObject*>(base)));
    if (!cls_name || !bases) return -1;
    // The namespace as the base's metaclass prepares it.
    static interned prepare{"__prepare__"};
    ref ns = prepare.get() ? ref::steal(PyObject_CallMethodObjArgs(
                                 reinterpret_cast<PyObject*>(Py_TYPE(base)), prepare.get(),
                                 cls_name.get(), bases.get(), nullptr))
                           : ref{};
    if (!ns) return -1;
    ref module_name = ref::steal(PyModule_GetNameObject(module));
    ref deinitialize = make_deinitialize(module, name);
    if (!module_name || !deinitialize) return -1;
    struct { const char* key; PyObject* value; } items[] = {
        {"__module__", module_name.get()},
        {"__qualname__", cls_name.get()},
        // Kept although Python 3 ignores it there: callers see it in the namespace.
        {"__metaclass__", PyDict_GetItemString(PyModule_GetDict(module), Metasingleton_class.name)},
        {"deinitialize", deinitialize.get()},
    };
    for (auto& [key, value] : items) {
        ref k = ref::steal(PyUnicode_FromString(key));
        if (!k || !value || PyObject_SetItem(ns.get(), k.get(), value) < 0) return -1;
    }
    // The class is made by whatever the namespace now holds as its metaclass.
    ref meta_key = ref::steal(PyUnicode_FromString("__metaclass__"));
    ref make = meta_key ? ref::steal(PyObject_GetItem(ns.get(), meta_key.get())) : ref{};
    if (!make) return -1;
    ref cls = ref::steal(
        PyObject_CallFunctionObjArgs(make.get(), cls_name.get(), bases.get(), ns.get(), nullptr));
    if (!cls) return -1;
    return PyModule_AddObjectRef(module, name, cls.get());
}

}  // namespace vorn::services
