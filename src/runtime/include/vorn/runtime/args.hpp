// Argument parsing for constructors and methods. A function is described once
// (its name for messages, its parameter names, how many are required) and the
// parser checks, in this order: the positional count and missing arguments,
// then keywords; the arguments then take the one path of params.hpp
// (`take_arguments`: conversions left to right, then type tests left to right).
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

}  // namespace vorn
