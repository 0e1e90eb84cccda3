// Binding classes: one per native library, generated from the library's
// export table (an X-macro list of `X(C, Export, signature)` entries). The
// class layout is: method table, `lib`, one `fp_<Export>` per export in table
// order, then a freed flag. The per-export slots are single indirect calls
// through the typed pointer; everything else lives here once.
#pragma once
#include <Python.h>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/module.hpp"

namespace vorn {

// Common prefix of every binding instance.
struct binding_object {
    PyObject_HEAD
    void* vtab;
    PyObject* lib;
};

// Slots 0-2 of every binding's method table (flagged: overridable).
struct binding_table {
    PyObject* (*initialize)(PyObject* self, int skip_dispatch);
    PyObject* (*deinitialize)(PyObject* self, int skip_dispatch);
    PyObject* (*_initialize_function_pointers)(PyObject* self, int skip_dispatch);
};

template <class C, class Sig> struct slot_type_of;
template <class C, class R, class... A> struct slot_type_of<C, R(A...)> {
    using type = R (*)(C*, A...);
};

// The per-export slot: forward the arguments unchanged through the pointer.
template <auto FP> struct export_call;
template <class C, class R, class... A, R (*C::*FP)(A...)> struct export_call<FP> {
    static R call(C* self, A... a) { return (self->*FP)(a...); }
};

struct binding_spec {
    const char* qualname;            // dotted module + class name
    const char* dll_name;            // bare file name of the library
    const char* const* exports;      // export names, table order
    size_t count;
    size_t basicsize;
    size_t freed_offset;
    binding_table* table;
    PyTypeObject type{};
    PyObject* module = nullptr;
    PyObject** export_names = nullptr;  // interned once per module
};

// For services calling through a binding: true when the export's pointer is
// resolved, else RuntimeError (the library was never loaded, or was freed).
bool binding_loaded(const void* fp, const char* dll_name);

PyObject* binding_new(binding_spec& s, PyTypeObject* t);
PyObject* binding_initialize(binding_spec& s, PyObject* self);
PyObject* binding_deinitialize(binding_spec& s, PyObject* self);
PyObject* binding_resolve(binding_spec& s, PyObject* self);
int binding_exec(binding_spec& s, PyObject* module, PyMethodDef* methods, newfunc tp_new,
                 destructor dealloc, traverseproc traverse, inquiry clear);

// The class behaviour of one binding, instantiated per spec.
template <binding_spec& S> struct binding {
    static PyObject* py_initialize(PyObject* self, PyObject*) { return initialize(self, 1); }
    static PyObject* py_deinitialize(PyObject* self, PyObject*) { return deinitialize(self, 1); }
    static PyObject* py_resolve(PyObject* self, PyObject*) { return resolve(self, 1); }

    static PyObject* initialize(PyObject* self, int skip) {
        static PyObject* name = intern("initialize");
        PyObject* r;
        if (dispatch_override(self, skip, name, py_initialize, r)) return r;
        return binding_initialize(S, self);
    }
    static PyObject* deinitialize(PyObject* self, int skip) {
        static PyObject* name = intern("deinitialize");
        PyObject* r;
        if (dispatch_override(self, skip, name, py_deinitialize, r)) return r;
        return binding_deinitialize(S, self);
    }
    static PyObject* resolve(PyObject* self, int skip) {
        static PyObject* name = intern("_initialize_function_pointers");
        PyObject* r;
        if (dispatch_override(self, skip, name, py_resolve, r)) return r;
        return binding_resolve(S, self);
    }

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) { return binding_new(S, t); }
    static int traverse(PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(reinterpret_cast<binding_object*>(self)->lib);
        return 0;
    }
    static int clear(PyObject* self) {
        assign_field(reinterpret_cast<binding_object*>(self)->lib, Py_None);
        return 0;
    }
    static void dealloc(PyObject* self) {
        PyObject_GC_UnTrack(self);
        Py_CLEAR(reinterpret_cast<binding_object*>(self)->lib);
        Py_TYPE(self)->tp_free(self);
    }

    static inline PyMethodDef methods[] = {
        {"initialize", py_initialize, METH_NOARGS, nullptr},
        {"deinitialize", py_deinitialize, METH_NOARGS, nullptr},
        {"_initialize_function_pointers", py_resolve, METH_NOARGS, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };

    static int exec(PyObject* module) {
        S.table->initialize = initialize;
        S.table->deinitialize = deinitialize;
        S.table->_initialize_function_pointers = resolve;
        return binding_exec(S, module, methods, tp_new, dealloc, traverse, clear);
    }
};

}  // namespace vorn

#define VORN_BINDING_FIELD(C, name, sig) std::add_pointer_t<sig> fp_##name;
#define VORN_BINDING_SLOT(C, name, sig) typename vorn::slot_type_of<C, sig>::type name;
#define VORN_BINDING_CALL(C, name, sig) &vorn::export_call<&C::fp_##name>::call,
#define VORN_BINDING_NAME(C, name, sig) #name,

// Declares the instance struct `Class` and its table `Class_table` for the
// module that defines the binding and every module that imports it.
#define VORN_DECLARE_BINDING(Class, EXPORTS)        \
    struct Class##_table;                            \
    struct Class {                                   \
        PyObject_HEAD                                \
        Class##_table* __pyx_vtab;                   \
        PyObject* lib;                               \
        EXPORTS(VORN_BINDING_FIELD, Class)           \
        int lib_freed;                               \
    };                                               \
    struct Class##_table : vorn::binding_table {     \
        EXPORTS(VORN_BINDING_SLOT, Class)            \
    };

// Defines the module `vorn.wrappers.SHORT` holding the binding `Class` of DLL.
#define VORN_BINDING_MODULE(SHORT, Class, DLL, EXPORTS)                                        \
    static_assert(offsetof(Class, lib) == offsetof(vorn::binding_object, lib));              \
    namespace {                                                                               \
    const char* const Class##_exports[] = {EXPORTS(VORN_BINDING_NAME, Class)};               \
    Class##_table Class##_vtable = {{}, EXPORTS(VORN_BINDING_CALL, Class)};                   \
    vorn::binding_spec Class##_spec{"vorn.wrappers." #SHORT "." #Class,                       \
                                    DLL,                                                      \
                                    Class##_exports,                                          \
                                    std::size(Class##_exports),                               \
                                    sizeof(Class),                                            \
                                    offsetof(Class, lib_freed),                               \
                                    &Class##_vtable};                                         \
    }                                                                                         \
    VORN_MODULE(SHORT, "vorn.wrappers." #SHORT, vorn::binding<Class##_spec>::exec)
