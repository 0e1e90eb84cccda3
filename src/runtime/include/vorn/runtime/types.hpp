// Static extension classes. Types are process-wide (a module initialises once
// per process), which keeps type tests and slot calls free of lookups.
#pragma once
#include <Python.h>
#include <cstring>

namespace vorn {

struct param;  // params.hpp

// A blank class object ready for its module to fill in before PyType_Ready.
inline PyTypeObject make_type(const char* qualname, size_t basicsize,
                              unsigned long flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE) {
    PyTypeObject t;
    std::memset(&t, 0, sizeof t);
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&t), 1);
    t.tp_name = qualname;
    t.tp_basicsize = static_cast<Py_ssize_t>(basicsize);
    t.tp_flags = flags;
    return t;
}

// What a module says about one of its classes; `define_class` does the rest.
// Written with designated initialisers, in this member order.
struct class_spec {
    const char* name;                 // dotted module + class name
    size_t size;                      // sizeof the instance struct
    const char* doc = nullptr;
    PyTypeObject* base = nullptr;
    newfunc new_ = nullptr;
    initproc init = nullptr;
    vectorcallfunc vectorcall = nullptr;
    destructor dealloc = nullptr;
    traverseproc traverse = nullptr;  // given: the class takes part in GC
    inquiry clear = nullptr;
    PyMethodDef* methods = nullptr;
    PyGetSetDef* getset = nullptr;
    reprfunc repr = nullptr;
    reprfunc str = nullptr;
    ternaryfunc call = nullptr;
    setattrofunc setattro = nullptr;
    void* table = nullptr;            // published as the class's method table,
    PyObject* (*describe)() = nullptr;  // with the description of its slots
    const char* refuse_pickling = nullptr;  // message of the pickling refusal
    int (*ready)(PyTypeObject*) = nullptr;  // run once the class exists (class_methods)
    bool subclassable = true;
    // The constructor's parameters, for the class's text signature
    // ("Name(a, b=0)" ahead of `doc`); none: "Name()".
    const param* params = nullptr;
    int nparams = 0;
    // Or the signature as text, "(a, b=0)": a class built by its base's
    // construction shows the base's; one whose construction ignores its
    // arguments shows `any_arguments`.
    const char* text_signature = nullptr;
};

// The signature of a construction that takes and ignores any arguments.
inline constexpr char any_arguments[] = "(*args, **kwargs)";

// Fill `type` from its description `spec`, ready it, add it to the module, publish its table
// and register its pickling refusal.
int define_class(PyObject* module, PyTypeObject& type, const class_spec& spec);

// The signature of a METH_FASTCALL | METH_KEYWORDS function.
using fastcall_function = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames);

// Such a function as a PyMethodDef entry: the interpreter calls it by its
// flags, and going through void (*)() tells the compiler the differing
// signature is meant.
inline PyCFunction fastcall(fastcall_function f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace vorn
