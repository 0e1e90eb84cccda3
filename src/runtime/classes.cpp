#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/types.hpp"
#include <utility>
#include <vector>

namespace vorn {

namespace {
PyObject* vtable_name() {
    static PyObject* n = PyUnicode_InternFromString("__pyx_vtable__");
    return n;
}
PyObject* capi_name() {
    static PyObject* n = PyUnicode_InternFromString("__pyx_capi__");
    return n;
}
}  // namespace

int publish_table(PyTypeObject* type, void* table) {
    ref cap = ref::steal(PyCapsule_New(table, nullptr, nullptr));
    if (!cap) return -1;
    if (PyDict_SetItem(type->tp_dict, vtable_name(), cap.get()) < 0) return -1;
    PyType_Modified(type);
    return 0;
}

void* fetch_table(PyTypeObject* type) {
    ref cap = ref::steal(PyObject_GetItem(type->tp_dict, vtable_name()));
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

ref find_override(PyObject* self, PyObject* name, PyCFunction own) {
    ref attr = ref::steal(PyObject_GetAttr(self, name));
    if (!attr) return {};
    if (PyCFunction_Check(attr.get()) && PyCFunction_GET_FUNCTION(attr.get()) == own &&
        PyCFunction_GET_SELF(attr.get()) == self)
        return {};
    return attr;
}

int export_function(PyObject* module, const char* name, void* fn, const char* sig) {
    ref dict = ref::steal(PyObject_GetAttr(module, capi_name()));
    if (!dict) {
        PyErr_Clear();
        dict = ref::steal(PyDict_New());
        if (!dict || PyObject_SetAttr(module, capi_name(), dict.get()) < 0) return -1;
    }
    ref cap = ref::steal(PyCapsule_New(fn, sig, nullptr));
    if (!cap) return -1;
    return PyDict_SetItemString(dict.get(), name, cap.get());
}

void* import_function(const char* module, const char* name, const char* sig) {
    ref m = ref::steal(PyImport_ImportModule(module));
    if (!m) return nullptr;
    ref dict = ref::steal(PyObject_GetAttr(m.get(), capi_name()));
    if (!dict) return nullptr;
    PyObject* cap = PyDict_GetItemString(dict.get(), name);
    if (!cap) {
        PyErr_Format(PyExc_ImportError, "%.200s does not export expected C function %.200s",
                     module, name);
        return nullptr;
    }
    const char* got = PyCapsule_GetName(cap);
    if (!got || std::string(got) != sig) {
        PyErr_Format(PyExc_TypeError,
                     "C function %.200s.%.200s has wrong signature (expected %.500s, got %.500s)",
                     module, name, sig, got ? got : "");
        return nullptr;
    }
    return PyCapsule_GetPointer(cap, sig);
}

void write_unraisable(const char* qualname) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    // The traceback first, in full, then the report the unraisable hook sees.
    Py_XINCREF(type);
    Py_XINCREF(value);
    Py_XINCREF(tb);
    PyErr_Restore(type, value, tb);
    PyErr_PrintEx(0);
    ref ctx = ref::steal(PyUnicode_FromString(qualname));
    PyErr_Restore(type, value, tb);
    PyErr_WriteUnraisable(ctx ? ctx.get() : Py_None);
}

namespace {
std::vector<std::pair<PyTypeObject*, std::string>>& pickling_messages() {
    static std::vector<std::pair<PyTypeObject*, std::string>> m;
    return m;
}

PyObject* raise_pickling(PyObject* self) {
    for (PyTypeObject* t = Py_TYPE(self); t; t = t->tp_base) {
        for (auto& [type, msg] : pickling_messages()) {
            if (type == t) {
                PyErr_SetString(PyExc_TypeError, msg.c_str());
                return nullptr;
            }
        }
    }
    PyErr_SetString(PyExc_TypeError, nontrivial_cinit);
    return nullptr;
}
PyObject* refuse_reduce(PyObject* self, PyObject*) { return raise_pickling(self); }
PyObject* refuse_setstate(PyObject* self, PyObject*) { return raise_pickling(self); }

PyMethodDef refuse_reduce_def = {"__reduce__", refuse_reduce, METH_NOARGS, nullptr};
PyMethodDef refuse_setstate_def = {"__setstate__", refuse_setstate, METH_O, nullptr};
}  // namespace

int refuse_pickling(PyTypeObject* type, std::string message) {
    pickling_messages().emplace_back(type, std::move(message));
    // Subclasses inherit the two methods and find the message through their base.
    for (PyMethodDef* def : {&refuse_reduce_def, &refuse_setstate_def}) {
        ref descr = ref::steal(PyDescr_NewMethod(type, def));
        if (!descr || PyDict_SetItemString(type->tp_dict, def->ml_name, descr.get()) < 0) return -1;
    }
    PyType_Modified(type);
    return 0;
}

int define_class(PyObject* module, PyTypeObject& type, const class_spec& spec) {
    unsigned long flags = Py_TPFLAGS_DEFAULT;
    if (spec.subclassable) flags |= Py_TPFLAGS_BASETYPE;
    if (spec.traverse) flags |= Py_TPFLAGS_HAVE_GC;
    type = make_type(spec.name, spec.size, flags);
    type.tp_doc = spec.doc;
    type.tp_base = spec.base;
    type.tp_new = spec.new_;
    type.tp_init = spec.init;
    type.tp_vectorcall = spec.vectorcall;
    type.tp_dealloc = spec.dealloc;
    type.tp_traverse = spec.traverse;
    type.tp_clear = spec.clear;
    type.tp_methods = spec.methods;
    type.tp_getset = spec.getset;
    type.tp_repr = spec.repr;
    type.tp_str = spec.str;
    type.tp_call = spec.call;
    if (add_type(module, &type) < 0) return -1;
    if (spec.table && publish_table(&type, spec.table) < 0) return -1;
    if (spec.refuse_pickling) return refuse_pickling(&type, spec.refuse_pickling);
    return 0;
}

int run_source(PyObject* module, const char* source) {
    PyObject* globals = PyModule_GetDict(module);
    if (PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) < 0) return -1;
    ref code = ref::steal(Py_CompileString(source, PyModule_GetName(module), Py_file_input));
    if (!code) return -1;
    ref r = ref::steal(PyEval_EvalCode(code.get(), globals, globals));
    return r ? 0 : -1;
}

}  // namespace vorn
