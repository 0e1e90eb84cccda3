// Binding classes: one per native library, generated from the library's
// export table (an X-macro list of `X(C, Export, signature)` entries). The
// class layout is exactly: method table, `lib`, one `fp_<Export>` per export
// in table order. The per-export slots are single indirect calls through the
// typed pointer; everything else lives here once.
//
// A signature is the export's C type with its parameters named as the
// library names them, `status_t(const char* senFile, int32_t saveMode)`.
// Argument classes: pointers and int64_t are int64/pointer; int32_t, char
// and double as named. A result `status_t` is an int32 status (0 on
// success), `int32_t` a number; a text field the library writes is
// `vorn::chars<N>`, N its width (kinds.hpp); a `char*` is a one-byte code the
// library writes back, or a text whose width is not declared yet (a service
// cannot bind it until it is).
//
// A binding has no freed flag: a library released by `deinitialize` leaves
// `lib` set and every pointer null, and that is how the freed state is told
// (while exports are being resolved, the resolution in progress tells it).
#pragma once
#include <Python.h>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <tuple>
#include <type_traits>
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/method.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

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

// Typed access to one `fp_<Export>` field, so that no pointer is ever
// written through a `void**` of a guessed offset.
struct export_field {
    const char* name;
    void (*store)(PyObject* self, void* address);
    bool (*is_set)(PyObject* self);
};
template <auto FP> struct export_access;
template <class C, class F, F C::*FP> struct export_access<FP> {
    static void store(PyObject* self, void* address) {
        reinterpret_cast<C*>(self)->*FP = reinterpret_cast<F>(address);
    }
    static bool is_set(PyObject* self) { return reinterpret_cast<C*>(self)->*FP != nullptr; }
};

// The `fp_<Export>` field behind a binding's slot for that export, the
// slot's index in the table and the export's signature as its table writes
// it; each binding declares its own (VORN_DECLARE_BINDING).
template <auto Slot> struct export_pointer;

constexpr bool identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name of parameter `i` in a signature as an export table writes it,
// "int32_t(const char* tconFile, int32_t saveMode)": the last word of its
// declaration; empty past the last parameter.
constexpr std::string_view export_param_name(std::string_view sig, size_t i) {
    size_t at = sig.find('(') + 1;
    const size_t end = sig.rfind(')');
    for (; i > 0 && at < end; --i) {
        size_t comma = sig.find(',', at);
        at = comma < end ? comma + 1 : end;
    }
    if (at >= end) return {};
    size_t stop = sig.find(',', at);
    if (stop > end) stop = end;
    while (stop > at && !identifier_char(sig[stop - 1])) --stop;
    size_t start = stop;
    while (start > at && identifier_char(sig[start - 1])) --start;
    return sig.substr(start, stop - start);
}

// The library a binding class loads (VORN_DECLARE_BINDING; where the class
// lives is its class_of).
template <class Binding> struct binding_place;

// What a slot of a binding's table returns and takes, for callers that
// forward to it.
template <class Slot> struct slot_signature;
template <class T, class R, class W, class... A> struct slot_signature<R (*T::*)(W*, A...)> {
    using result = R;
    using binding = W;
    using params = std::tuple<A...>;
};

struct binding_resolution;

struct binding_spec {
    const char* module_name;         // dotted module name
    const char* name;                // class name
    const char* dll_name;            // bare file name of the library
    const export_field* exports;     // table order
    size_t count;
    size_t basicsize;
    binding_table* table;
    describe_table describe;         // the table's description
    PyTypeObject type{};
    PyObject* module = nullptr;
    PyObject** export_names = nullptr;  // interned once per module
    PyObject* cdll_type = nullptr;      // ctypes.CDLL and _ctypes.CFuncPtr as imported
    PyObject* funcptr_type = nullptr;   // at load, whatever the module's names become
    binding_resolution* resolving = nullptr;  // resolutions under way (binding.cpp)
};

// For services calling through a binding: true when the export's pointer is
// resolved, else RuntimeError (the library was never loaded, or was freed).
bool binding_loaded(const void* fp, const char* dll_name);

// Make `folder` (a str, or None for the current directory) the folder this
// thread's bindings load their libraries from; the one it replaces comes
// back (a new reference), or null with an error set. A registry names its
// folder so while it brings a service up: other threads may change the
// current directory meanwhile.
PyObject* swap_library_folder(PyObject* folder);

PyObject* binding_new(binding_spec& s, PyTypeObject* t);
PyObject* binding_initialize(binding_spec& s, PyObject* self);
PyObject* binding_deinitialize(binding_spec& s, PyObject* self);
PyObject* binding_resolve(binding_spec& s, PyObject* self);
int binding_exec(binding_spec& s, PyObject* module, PyMethodDef* methods, newfunc tp_new,
                 destructor dealloc, traverseproc traverse, inquiry clear);

// The class behaviour of one binding, instantiated per description. The three
// public methods are overridable from the table (so `initialize`'s own call
// of slot 2 reaches an overriding `_initialize_function_pointers`).
template <binding_spec& S> struct binding {
    static PyObject* initialize(PyObject* self) { return binding_initialize(S, self); }
    static PyObject* deinitialize(PyObject* self) { return binding_deinitialize(S, self); }
    static PyObject* resolve(PyObject* self) { return binding_resolve(S, self); }
    using methods = method_list<method<"initialize", object_result, initialize, nullptr>,
                                method<"deinitialize", object_result, deinitialize, nullptr>,
                                method<"_initialize_function_pointers", object_result, resolve,
                                       nullptr>>;

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) { return binding_new(S, t); }
    // `lib` is the only object a binding holds (None when cleared).
    static inline const object_member members[] = {
        {static_cast<Py_ssize_t>(offsetof(binding_object, lib))}};
    static inline const object_fields fields{members};
    using life = lifecycle<fields>;

    static int exec(PyObject* module) {
        *S.table = methods::template table<binding_table>();
        if (binding_exec(S, module, methods::defs(), tp_new, life::dealloc, life::traverse,
                         life::clear) < 0)
            return -1;
        return methods::ready(&S.type);
    }
};

}  // namespace vorn

#define VORN_BINDING_FIELD(C, name, sig) std::add_pointer_t<sig> fp_##name;
#define VORN_BINDING_SLOT(C, name, sig) typename vorn::slot_type_of<C, sig>::type name;
#define VORN_BINDING_CALL(C, name, sig) &vorn::export_call<&C::fp_##name>::call,
#define VORN_BINDING_INDEX(C, name, sig) name,
#define VORN_BINDING_POINTER_OF(C, name, sig)                   \
    template <> struct vorn::export_pointer<&C##_table::name> { \
        static constexpr auto field = &C::fp_##name;            \
        static constexpr int index = C##_slots::name;           \
        static constexpr std::string_view signature = #sig;     \
    };
#define VORN_BINDING_TABLE_ENTRY(C, name, sig) , VORN_SLOT(C##_table, name)
#define VORN_BINDING_ACCESS(C, name, sig)                        \
    vorn::export_field{#name, &vorn::export_access<&C::fp_##name>::store, \
                       &vorn::export_access<&C::fp_##name>::is_set},

// Declares the binding `Class` of the library DLL, defined by the module
// MODULE (its dotted name): its instance struct `Class` and table
// `Class_table`, for that module and every module that imports it.
#define VORN_DECLARE_BINDING(Class, MODULE, DLL, EXPORTS)               \
    struct Class##_table;                                              \
    struct Class {                                                     \
        PyObject_HEAD                                                  \
        Class##_table* __pyx_vtab;                                     \
        PyObject* lib;                                                 \
        EXPORTS(VORN_BINDING_FIELD, Class)                             \
    };                                                                 \
    struct Class##_table : vorn::binding_table {                       \
        EXPORTS(VORN_BINDING_SLOT, Class)                              \
    };                                                                 \
    struct Class##_slots {                                             \
        enum : int { base_slots_ = 2, EXPORTS(VORN_BINDING_INDEX, Class) }; \
    };                                                                 \
    EXPORTS(VORN_BINDING_POINTER_OF, Class)                            \
    template <> struct vorn::binding_place<Class> {                    \
        static constexpr const char* dll = DLL;                        \
    };                                                                 \
    VORN_TABLE_SLOTS(Class##_table,                                    \
                     VORN_FLAGGED_SLOT(Class##_table, initialize),     \
                     VORN_FLAGGED_SLOT(Class##_table, deinitialize),   \
                     VORN_FLAGGED_SLOT(Class##_table, _initialize_function_pointers) \
                     EXPORTS(VORN_BINDING_TABLE_ENTRY, Class))         \
    VORN_CLASS(Class, MODULE, #Class, Class##_table)

// Defines the module holding the binding `Class` (SHORT: the last part of
// its name), whose exports are EXPORTS (as its declaration gives them).
#define VORN_BINDING_MODULE(SHORT, Class, EXPORTS)                                           \
    static_assert(offsetof(Class, lib) == offsetof(vorn::binding_object, lib));              \
    namespace {                                                                               \
    const vorn::export_field Class##_exports[] = {EXPORTS(VORN_BINDING_ACCESS, Class)};      \
    static_assert(sizeof(Class) ==                                                            \
                  sizeof(vorn::binding_object) + std::size(Class##_exports) * sizeof(void*)); \
    Class##_table Class##_vtable = {{}, EXPORTS(VORN_BINDING_CALL, Class)};                   \
    vorn::binding_spec Class##_spec{vorn::id_of<Class>.module,                                \
                                    vorn::id_of<Class>.name,                                  \
                                    vorn::binding_place<Class>::dll,                          \
                                    Class##_exports,                                          \
                                    std::size(Class##_exports),                               \
                                    sizeof(Class),                                            \
                                    &Class##_vtable,                                          \
                                    vorn::table_slots<Class##_table>::describe};              \
    }                                                                                         \
    static_assert(std::string_view(vorn::id_of<Class>.module) == VORN_IMPORT_PATH,            \
                  "the binding " #Class " is declared in another module than " VORN_IMPORT_PATH); \
    VORN_MODULE(SHORT, vorn::binding<Class##_spec>::exec)
