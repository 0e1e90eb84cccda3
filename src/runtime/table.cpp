#include "vorn/runtime/table.hpp"
#include <utility>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {
interned vtable_name{"__pyx_vtable__"};
}  // namespace

int publish_table(PyTypeObject* type, void* table, describe_table describe) {
    if (!describe) {
        PyErr_Format(PyExc_SystemError, "%s: a method table without the description of its slots",
                     type->tp_name);
        return -1;
    }
    PyObject* key = vtable_name.get();
    ref cap = key ? ref::steal(PyCapsule_New(table, nullptr, nullptr)) : ref{};
    if (!cap || PyCapsule_SetContext(cap.get(), reinterpret_cast<void*>(describe)) < 0)
        return -1;
    if (PyDict_SetItem(type->tp_dict, key, cap.get()) < 0) return -1;
    PyType_Modified(type);
    return 0;
}

void* fetch_table(PyTypeObject* type) {
    PyObject* key = vtable_name.get();
    ref cap = key ? ref::steal(PyObject_GetItem(type->tp_dict, key)) : ref{};
    if (!cap) return nullptr;
    return PyCapsule_GetPointer(cap.get(), nullptr);
}

PyTypeObject* import_class(const char* module, const char* name, size_t size, void** table) {
    ref m = ref::steal(PyImport_ImportModule(module));
    if (!m) return nullptr;
    ref cls = ref::steal(PyObject_GetAttrString(m.get(), name));
    if (!cls) return nullptr;
    if (!PyType_Check(cls.get())) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", module, name);
        return nullptr;
    }
    auto* type = reinterpret_cast<PyTypeObject*>(cls.get());
    auto actual = static_cast<size_t>(type->tp_basicsize);
    if (actual < size) {
        PyErr_Format(PyExc_ValueError,
                     "%.200s.%.200s size changed, may indicate binary incompatibility. "
                     "Expected %zd from C header, got %zd from PyObject",
                     module, name, size, actual);
        return nullptr;
    }
    if (actual > size &&
        PyErr_WarnFormat(PyExc_RuntimeWarning, 0,
                         "%.200s.%.200s size changed, may indicate binary incompatibility. "
                         "Expected %zd from C header, got %zd from PyObject",
                         module, name, size, actual) < 0)
        return nullptr;
    if (table && !(*table = fetch_table(type))) return nullptr;
    // Imported classes are kept for the life of the process: slots and type
    // tests of the importing module use them without holding a reference.
    return reinterpret_cast<PyTypeObject*>(cls.release());
}

PyTypeObject* import_classes(std::span<const class_import> classes) {
    PyTypeObject* last = nullptr;
    for (const class_import& c : classes) {
        void* table;
        if (!(last = import_class(c.module, c.name, c.size, c.table ? &table : nullptr)))
            return nullptr;
        if (c.keep) *c.keep = last;
        if (c.keep_table) *c.keep_table = c.table ? table : nullptr;
    }
    return last;
}

namespace {
PyObject* slot_entry(const char* name, const char* result, ref params, bool flagged) {
    if (!params) return nullptr;
    return Py_BuildValue("(ssOO)", name, result, params.get(), flagged ? Py_True : Py_False);
}
}  // namespace

PyObject* describe_slot(const char* name, const char* result, const param* ps, int n,
                        bool flagged) {
    ref params = ref::steal(PyTuple_New(n));
    for (int i = 0; params && i < n; ++i) {
        PyObject* kind;
        switch (ps[i].kind) {
            case param_kind::f64: kind = PyUnicode_FromString("f64"); break;
            case param_kind::i32: kind = PyUnicode_FromString("i32"); break;
            case param_kind::i64: kind = PyUnicode_FromString("i64"); break;
            case param_kind::chr: kind = PyUnicode_FromString("chr"); break;
            case param_kind::boolean: kind = PyUnicode_FromString("bool"); break;
            default: {
                PyTypeObject* t = ps[i].type ? ps[i].type() : nullptr;
                kind = t ? Py_NewRef(reinterpret_cast<PyObject*>(t)) : PyUnicode_FromString("obj");
            }
        }
        if (!kind) return nullptr;
        PyTuple_SET_ITEM(params.get(), i, kind);
    }
    return slot_entry(name, result, std::move(params), flagged);
}

PyObject* describe_native_slot(const char* name, const char* result, const char* const* kinds,
                               int n, bool flagged) {
    ref params = ref::steal(PyTuple_New(n));
    for (int i = 0; params && i < n; ++i) {
        PyObject* kind = PyUnicode_FromString(kinds[i]);
        if (!kind) return nullptr;
        PyTuple_SET_ITEM(params.get(), i, kind);
    }
    return slot_entry(name, result, std::move(params), flagged);
}

}  // namespace vorn
