#include "vorn/runtime/module.hpp"
#include "vorn/runtime/barrier.hpp"
#include <cstring>

namespace vorn {

namespace {

module_def& def_of(PyModuleDef* d) { return *reinterpret_cast<module_def*>(d); }

int64_t current_interpreter() {
    return PyInterpreterState_GetID(PyInterpreterState_Get());
}

const char* short_name(const char* dotted) {
    const char* dot = std::strrchr(dotted, '.');
    return dot ? dot + 1 : dotted;
}

PyObject* create(PyObject* spec, PyModuleDef* pd) {
    module_def& d = def_of(pd);
    int64_t id = current_interpreter();
    if (id == -1) return nullptr;
    if (d.interpreter == -1) {
        d.interpreter = id;
    } else if (d.interpreter != id) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded "
                        "into one interpreter per process.");
        return nullptr;
    }
    // A re-import (after removal from sys.modules) gets the module it already
    // has. The interpreter may forget that module's (empty) state block when
    // it takes it back and allocate a new one: remember the old one, freed
    // in exec when it was replaced, or every re-import would leak a block.
    if (d.module) {
        d.old_state = PyModule_GetState(d.module);
        return Py_NewRef(d.module);
    }
    ref name = ref::steal(PyObject_GetAttrString(spec, "name"));
    if (!name) return nullptr;
    return PyModule_NewObject(name.get());
}

}  // namespace

int exec_module(module_def& d, PyObject* m) {
    // `d` comes from the module's own exec slot, not from `m`: a module object
    // made elsewhere (PyModule_New, then PyModule_ExecDef with this module's
    // definition) has no definition of its own to look at.
    if (d.module) {
        if (d.module == m) {
            void* old = d.old_state;
            d.old_state = nullptr;
            if (old && old != PyModule_GetState(m)) PyMem_Free(old);
            return 0;
        }
        PyErr_Format(PyExc_RuntimeError,
                     "Module '%s' has already been imported. Re-initialisation is not supported.",
                     short_name(d.name));
        return -1;
    }
    if (d.test_dict) {
        ref t = ref::steal(PyDict_New());
        if (!t || PyObject_SetAttrString(m, "__test__", t.get()) < 0) return -1;
    }
    // Kept before exec so that code run during exec can find the module.
    d.module = Py_NewRef(m);
    if (guarded([&] { return d.exec(m); }, -1) < 0) {
        Py_CLEAR(d.module);
        return -1;
    }
    return 0;
}

PyObject* init_module(module_def& d, int (*exec_slot)(PyObject*)) {
    // Set up once: a re-import calls PyInit again and must find the
    // definition as the interpreter left it.
    if (!d.def.m_name) {
        d.def.m_base = PyModuleDef_HEAD_INIT;
        d.def.m_name = d.name;
        d.def.m_size = 0;
        d.slots[0] = {Py_mod_create, reinterpret_cast<void*>(&create)};
        d.slots[1] = {Py_mod_exec, reinterpret_cast<void*>(exec_slot)};
        d.slots[2] = {0, nullptr};
        d.def.m_slots = d.slots;
    }
    return PyModuleDef_Init(&d.def);
}

int add_type(PyObject* module, PyTypeObject* type, const char* name) {
    if (PyType_Ready(type) < 0) return -1;
    if (!name) {
        const char* dot = std::strrchr(type->tp_name, '.');
        name = dot ? dot + 1 : type->tp_name;
    }
    return PyModule_AddObjectRef(module, name, reinterpret_cast<PyObject*>(type));
}

int add_object(PyObject* module, const char* name, PyObject* borrowed) {
    return PyModule_AddObjectRef(module, name, borrowed);
}

ref import_module(const char* name, PyObject* into, const char* as) {
    ref m = ref::steal(PyImport_ImportModule(name));
    if (m && into && as && PyModule_AddObjectRef(into, as, m.get()) < 0) return {};
    return m;
}

ref import_from(const char* module, const char* name) {
    ref m = import_module(module);
    if (!m) return {};
    return ref::steal(PyObject_GetAttrString(m.get(), name));
}

PyObject* intern(const char* s) {
    // Interned strings made here live for the life of the process on purpose.
    return PyUnicode_InternFromString(s);
}

PyObject* module_global(PyObject* globals, PyObject* name) {
    PyObject* v = PyDict_GetItemWithError(globals, name);
    if (v || PyErr_Occurred()) return v;
    v = PyDict_GetItemWithError(PyEval_GetBuiltins(), name);
    if (!v && !PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    return v;
}

}  // namespace vorn
