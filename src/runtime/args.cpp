#include "vorn/runtime/args.hpp"
#include <vector>

namespace vorn {

namespace {

void raise_count(const signature& s, Py_ssize_t given) {
    const char* more_or_less;
    Py_ssize_t expected;
    if (given < s.required) {
        more_or_less = "at least";
        expected = s.required;
    } else {
        more_or_less = "at most";
        expected = s.count;
    }
    if (s.required == s.count) more_or_less = "exactly";
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 s.func, more_or_less, expected, expected == 1 ? "" : "s", given);
}

int index_of(signature& s, PyObject* key) {
    for (int i = 0; i < s.count; ++i) {
        if (!s.interned[i]) s.interned[i] = PyUnicode_InternFromString(s.names[i]);
        if (s.interned[i] == key) return i;
    }
    for (int i = 0; i < s.count; ++i) {
        int eq = PyUnicode_Compare(s.interned[i], key);
        if (eq == 0) return i;
    }
    return -1;
}

// The keyword part, shared by both calling conventions: `key(i)`/`value(i)`
// give the i-th keyword and its value.
template <class Key, class Value>
bool parse_keywords(signature& s, Py_ssize_t nargs, Py_ssize_t nkw, Key key, Value value,
                    PyObject** out) {
    for (int i = 0; i < s.count; ++i) out[i] = nullptr;
    // Missing required arguments are reported before any keyword problem.
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* name = key(k);
        if (!PyUnicode_Check(name)) continue;
        int i = index_of(s, name);
        if (i >= nargs) out[i] = value(k);
    }
    for (int i = static_cast<int>(nargs); i < s.required; ++i) {
        if (!out[i]) {
            raise_count(s, i);
            return false;
        }
    }
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* name = key(k);
        if (!PyUnicode_Check(name)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", s.func);
            return false;
        }
        int i = index_of(s, name);
        if (i < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", s.func,
                         name);
            return false;
        }
        if (i < nargs) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'",
                         s.func, name);
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse_args(signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                PyObject** out) {
    if (nargs > s.count) {
        raise_count(s, nargs);
        return false;
    }
    Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    if (!parse_keywords(
            s, nargs, nkw, [&](Py_ssize_t k) { return PyTuple_GET_ITEM(kwnames, k); },
            [&](Py_ssize_t k) { return args[nargs + k]; }, out))
        return false;
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    return true;
}

bool parse_args(signature& s, PyObject* args, PyObject* kwds, PyObject** out) {
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    if (nargs > s.count) {
        raise_count(s, nargs);
        return false;
    }
    // Keywords of a dict, in insertion order.
    std::vector<PyObject*> keys, values;
    if (kwds) {
        Py_ssize_t pos = 0;
        PyObject *k, *v;
        while (PyDict_Next(kwds, &pos, &k, &v)) {
            keys.push_back(k);
            values.push_back(v);
        }
    }
    Py_ssize_t nkw = static_cast<Py_ssize_t>(keys.size());
    if (!parse_keywords(
            s, nargs, nkw, [&](Py_ssize_t k) { return keys[k]; },
            [&](Py_ssize_t k) { return values[k]; }, out))
        return false;
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GET_ITEM(args, i);
    return true;
}

}  // namespace vorn
