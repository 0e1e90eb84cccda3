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

// A description may have any number of parameters: up to `inline_params`
// live in the object itself, longer lists in one raw allocation made when
// the description is built (a failure there is reported as MemoryError by
// the first parse, never thrown).
struct signature {
    static constexpr int inline_params = 32;
    const char* func;                  // name in messages ("__cinit__" for constructors)
    int count = 0;
    int required = 0;
    const char** names = nullptr;      // writable up to inline_params when built from a list
    PyObject** interned = nullptr;     // filled on first use
    bool ok = true;                    // false: the long list could not be allocated

    signature(const char* func, int required, std::initializer_list<const char*> params);
    // Names kept by the caller for the life of the description.
    signature(const char* func, int required, const char* const* names, int count);
    ~signature();
    signature(const signature&) = delete;
    signature& operator=(const signature&) = delete;

private:
    void* block_ = nullptr;            // the allocation of a long list
    const char* own_names_[inline_params] = {};
    PyObject* own_interned_[inline_params] = {};
    friend bool ready(signature& s);
};

// Intern the names once; false with the exception set.
bool ready(signature& s);

// Fill out[0..count) with borrowed references (null for absent optionals).
bool parse_args(signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                PyObject** out);
bool parse_args(signature& s, PyObject* args, PyObject* kwds, PyObject** out);
// Positionals in place, keywords (when any) in a dict: tp_new's arguments.
bool parse_args_dict(signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwds,
                     PyObject** out);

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
