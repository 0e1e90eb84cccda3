#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/types.hpp"
#include <utility>
#include <vector>

namespace vorn {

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

}  // namespace vorn
