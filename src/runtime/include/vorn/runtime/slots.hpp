// Descriptions of method-table slots, as a table publishes them beside it
// (table.hpp). A slot made from a method description describes itself
// (method.hpp); a slot that calls native code directly, such as a binding's
// export or a buffer's data address, is described by its signature:
//
//   vorn::native_slot<"to_ptr", int64_t*(ObsKeyList*)>
//
// and a table is the run of its slots' descriptions:
//
//   .describe = vorn::describe_slots<to_ptr, native_slot<"build", ...>>
#pragma once
#include <Python.h>
#include <cstdint>
#include <type_traits>
#include "vorn/runtime/params.hpp"

namespace vorn {

// The kind of a native value in a slot's description.
template <class T> constexpr const char* kind_name() {
    if constexpr (std::is_void_v<T>) return "void";
    else if constexpr (std::is_same_v<T, PyObject*>) return "obj";
    else if constexpr (std::is_pointer_v<T>) return "raw";
    else if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, char>) return "chr";
    else if constexpr (std::is_same_v<T, double>) return "f64";
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 4) return "i32";
    else {
        static_assert(std::is_integral_v<T> && sizeof(T) == 8, "a native value of no known kind");
        return "i64";
    }
}

// (name, result, (param, ...), flagged): a slot whose parameters are
// described as callables' parameters are (objects: their class when they
// have one).
PyObject* describe_slot(const char* name, const char* result, const param* ps, int n,
                        bool flagged);
// The same for native parameters given by their kinds.
PyObject* describe_native_slot(const char* name, const char* result, const char* const* kinds,
                               int n, bool flagged);

template <fixed_string Name, class Sig, bool Flagged = false> struct native_slot;
template <fixed_string Name, class R, class Self, class... A, bool Flagged>
struct native_slot<Name, R(Self*, A...), Flagged> {
    static PyObject* describe() {
        static constexpr const char* kinds[] = {kind_name<A>()..., nullptr};
        return describe_native_slot(Name.value, kind_name<R>(), kinds,
                                    static_cast<int>(sizeof...(A)), Flagged);
    }
};

// The description of a table whose slots are S, in order.
template <class... S> PyObject* describe_slots() {
    PyObject* items[] = {S::describe()..., nullptr};
    PyObject* t = PyTuple_New(sizeof...(S));
    for (size_t i = 0; i < sizeof...(S); ++i) {
        if (!items[i] || !t) {
            for (size_t j = 0; j < sizeof...(S); ++j) Py_XDECREF(items[j]);
            Py_XDECREF(t);
            return nullptr;
        }
    }
    for (size_t i = 0; i < sizeof...(S); ++i) PyTuple_SET_ITEM(t, i, items[i]);
    return t;
}

}  // namespace vorn
