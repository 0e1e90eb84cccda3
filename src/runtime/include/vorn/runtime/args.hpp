// Argument parsing for constructors and methods. A function is described once
// (its name for messages, its parameter names, how many are required) and the
// parser checks, in this order: the positional count and missing arguments,
// then keywords; the caller then converts left to right and type-tests left to
// right (see `unpack`).
#pragma once
#include <Python.h>
#include <cstdint>
#include <initializer_list>
#include "vorn/runtime/convert.hpp"

namespace vorn {

struct signature {
    static constexpr int max_params = 32;
    const char* func;                  // name in messages ("__cinit__" for constructors)
    int count = 0;
    int required = 0;
    const char* names[max_params] = {};
    PyObject* interned[max_params] = {};

    signature(const char* func, int required, std::initializer_list<const char*> params)
        : func(func), required(required) {
        for (const char* p : params) names[count++] = p;
    }
};

// Fill out[0..count) with borrowed references (null for absent optionals).
bool parse_args(signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                PyObject** out);
bool parse_args(signature& s, PyObject* args, PyObject* kwds, PyObject** out);

// Typed unpacking: `unpack(s, objs, a, b, c)` where each target is either a
// native value (converted with `to`) or an `object_arg` (type-tested after all
// conversions). Absent optionals leave their target untouched.
struct object_arg {
    PyObject*& target;
    PyTypeObject* type;   // null: any object
    bool none_ok = true;
};

namespace detail {
template <class T>
bool convert_one(PyObject* o, T& t, const signature&, int) {
    return !o || to(o, t);
}
inline bool convert_one(PyObject*, object_arg&, const signature&, int) { return true; }
template <class T>
bool test_one(PyObject*, T&, const signature&, int) { return true; }
inline bool test_one(PyObject* o, object_arg& a, const signature& s, int i) {
    if (!o) return true;
    if (a.type && !check_arg_type(o, a.type, s.names[i], a.none_ok)) return false;
    a.target = o;
    return true;
}
}  // namespace detail

template <class... T>
bool unpack(const signature& s, PyObject** objs, T&&... targets) {
    // Conversions first, left to right, stopping at the first failure.
    int i = 0;
    bool conv = true;
    ((conv = conv && detail::convert_one(objs[i], targets, s, i), ++i), ...);
    if (!conv) return false;
    i = 0;
    bool typed = true;
    ((typed = typed && detail::test_one(objs[i], targets, s, i), ++i), ...);
    return typed;
}

}  // namespace vorn
