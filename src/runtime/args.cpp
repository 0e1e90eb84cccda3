/*
 * Parses a call's positional and keyword arguments against a signature of parameter names, filling
 * one slot per parameter. A signature keeps its names and their interned strings either inline or
 * in one raw-allocated block. The names are interned only once a call brings keywords. Both
 * calling conventions share parse_all and differ only in how keywords are walked: a vectorcall's
 * names tuple or a dict.
 */
#include "vorn/runtime/args.hpp"

namespace vorn {

signature::signature(const char* func, int required, std::initializer_list<const char*> params)
    : func(func), required(required) {
    int n = static_cast<int>(params.size());
    const char** names_out = own_names_;
    interned = own_interned_;
    // Above inline_params, one zeroed block holds n name pointers followed by n interned slots. On
    // failure ok goes false and n becomes 0, so no name is copied and the first parse raises
    // MemoryError.
    if (n > inline_params) {
        // Static descriptions are built before any interpreter exists: raw
        // allocation works then, and a failure waits for the first parse.
        auto** block = static_cast<void**>(PyMem_RawCalloc(2 * static_cast<size_t>(n), sizeof(void*)));
        if (!block) {
            ok = false;
            n = 0;
        } else {
            block_ = block;
            names_out = reinterpret_cast<const char**>(const_cast<const void**>(block));
            interned = reinterpret_cast<PyObject**>(block + n);
        }
    }
    for (const char* p : params) {
        if (count == n) break;
        names_out[count++] = p;
    }
    names = names_out;
}

signature::signature(const char* func, int required, const char* const* names, int count)
    : func(func), count(count), required(required), names(const_cast<const char**>(names)) {
    interned = own_interned_;
    // The names stay the caller's array, so only the interned slots need room beyond the inline
    // ones.
    if (count > inline_params) {
        block_ = PyMem_RawCalloc(static_cast<size_t>(count), sizeof(PyObject*));
        interned = static_cast<PyObject**>(block_);
        ok = block_ != nullptr;
        if (!ok) this->count = 0;
    }
}

signature::~signature() {
    // Interned names live as long as the process (see `intern`); only the
    // block goes.
    PyMem_RawFree(block_);
}

bool ready(signature& s) {
    if (!s.ok) {
        PyErr_NoMemory();
        return false;
    }
    // Filled slots are skipped, so a call made after a failed intern resumes where the last one
    // stopped.
    for (int i = 0; i < s.count; ++i) {
        if (s.interned[i]) continue;
        PyObject* name = PyUnicode_InternFromString(s.names[i]);
        if (!name) return false;
        s.interned[i] = name;
    }
    return true;
}

namespace {

void raise_count(const signature& s, Py_ssize_t given) {
    const char* more_or_less;
    Py_ssize_t expected;
    // With required 1 and count 3, 0 given reads "at least 1 positional argument" and 4 given
    // reads "at most 3 positional arguments".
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

// Index of the parameter `key` names, -1 when none (or -2 with an error set).
int index_of(const signature& s, PyObject* key) {
    // Keys are usually interned as well, so a pointer match finds most parameters without a string
    // comparison.
    for (int i = 0; i < s.count; ++i)
        if (s.interned[i] == key) return i;
    for (int i = 0; i < s.count; ++i) {
        // PyUnicode_Compare returns -1 both for less-than and for an error, so PyErr_Occurred
        // tells the two apart.
        int eq = PyUnicode_Compare(s.interned[i], key);
        if (eq == 0) return i;
        if (eq == -1 && PyErr_Occurred()) return -2;
    }
    return -1;
}

// Keywords of a vectorcall: names in a tuple, values after the positionals.
struct fast_keywords {
    PyObject* names;
    PyObject* const* values;
    Py_ssize_t pos = 0;
    void restart() { pos = 0; }
    bool next(PyObject*& k, PyObject*& v) {
        if (!names || pos >= PyTuple_GET_SIZE(names)) return false;
        k = PyTuple_GET_ITEM(names, pos);
        v = values[pos++];
        return true;
    }
};

// Keywords of a dict, walked in insertion order without copying.
struct dict_keywords {
    PyObject* dict;
    Py_ssize_t pos = 0;
    void restart() { pos = 0; }
    bool next(PyObject*& k, PyObject*& v) { return dict && PyDict_Next(dict, &pos, &k, &v); }
};

template <class Keywords>
bool parse_keywords(signature& s, Py_ssize_t nargs, Keywords kw, PyObject** out) {
    for (int i = 0; i < s.count; ++i) out[i] = nullptr;
    PyObject *name, *value;
    // Missing required arguments are reported before any keyword problem.
    while (kw.next(name, value)) {
        // This pass only collects values; names that are not str, or that match no parameter, are
        // rejected by the second pass.
        if (!PyUnicode_Check(name)) continue;
        int i = index_of(s, name);
        if (i == -2) return false;
        // A keyword naming a positional already given is left for the second pass to report. The
        // out slots hold borrowed references.
        if (i >= nargs) out[i] = value;
    }
    for (int i = static_cast<int>(nargs); i < s.required; ++i) {
        if (!out[i]) {
            // The first missing index is reported as the count given. For example, required 3 with
            // one positional and a keyword for the third parameter reads "(1 given)".
            raise_count(s, i);
            return false;
        }
    }
    kw.restart();
    while (kw.next(name, value)) {
        if (!PyUnicode_Check(name)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", s.func);
            return false;
        }
        int i = index_of(s, name);
        if (i == -2) return false;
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

namespace {

// Both calling conventions: `kw` walks the keywords, `nkw` counts them.
template <class Keywords>
bool parse_all(signature& s, PyObject* const* args, Py_ssize_t nargs, Py_ssize_t nkw,
               Keywords kw, PyObject** out) {
    // After a failed allocation count is 0, and ready raises MemoryError and returns false.
    if (!s.ok) return ready(s);
    if (nargs > s.count) {
        raise_count(s, nargs);
        return false;
    }
    // Interning waits until keywords arrive, so purely positional calls never touch the interned
    // slots.
    if (nkw) {
        if (!ready(s) || !parse_keywords(s, nargs, kw, out)) return false;
    } else {
        if (nargs < s.required) {
            raise_count(s, nargs);
            return false;
        }
        for (Py_ssize_t i = nargs; i < s.count; ++i) out[i] = nullptr;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    return true;
}

}  // namespace

bool parse_args(signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                PyObject** out) {
    Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    // A vectorcall's keyword values sit right after its positionals in args, in kwnames order.
    return parse_all(s, args, nargs, nkw, fast_keywords{kwnames, args + nargs}, out);
}

bool parse_args_dict(signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwds,
                     PyObject** out) {
    Py_ssize_t nkw = kwds ? PyDict_GET_SIZE(kwds) : 0;
    return parse_all(s, args, nargs, nkw, dict_keywords{kwds}, out);
}

bool parse_args(signature& s, PyObject* args, PyObject* kwds, PyObject** out) {
    // A tuple's items are contiguous, so the address of its first item serves as the positional
    // array.
    return parse_args_dict(s, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), kwds, out);
}

}  // namespace vorn
