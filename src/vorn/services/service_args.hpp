// Service parameters over the package's own classes, for the service frame's
// method lists (see vorn/runtime/service.hpp):
//
//   key<name, &Key_Type, Key>   a key object (or None); the native value is its
//                               `key`, read after the other arguments, and a
//                               `recorded` status lands on it through add_error
//   vec<name, &Vector3_Type>    a Vector3 (None refused); the native value is
//                               the address of its x, y, z
//   code<name>                  a one-character str (or None, which fails in
//                               the body) as its native char
#pragma once
#include <Python.h>
#include <cstdint>
#include "vexlib/vector3.hpp"
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/service.hpp"

namespace vorn::svc {

// `o.key` as a signed 64-bit integer: the field itself for an exact `Key`,
// the attribute otherwise (a Python subclass may redefine it).
template <class Key>
bool key_of(PyObject* o, PyTypeObject* exact, int64_t& out) {
    if (Py_TYPE(o) == exact) {
        out = reinterpret_cast<Key*>(o)->key;
        return true;
    }
    static PyObject* name = intern("key");
    ref v = ref::steal(PyObject_GetAttr(o, name));
    return v && to_int64(v.get(), out);
}

// add_error(status) through the key's table, so an override is honoured.
// `key` is an instance of a key class.
inline bool record_on_key(PyObject* key, int32_t status) {
    auto* k = reinterpret_cast<_AstroKey*>(key);
    ref value = ref::steal(from(status));
    return value && ref::steal(k->__pyx_vtab->add_error(k, value.get(), 0));
}

// The native char of a one-character str: the code point's low 8 bits (the
// character U+0100 goes out as 0), with ord()'s messages otherwise.
inline bool char_code(PyObject* o, char& out) {
    if (!PyUnicode_Check(o)) {
        PyErr_Format(PyExc_TypeError, "ord() expected string of length 1, but %.200s found",
                     Py_TYPE(o)->tp_name);
        return false;
    }
    Py_ssize_t n = PyUnicode_GET_LENGTH(o);
    if (n != 1) {
        PyErr_Format(PyExc_ValueError,
                     "only single character unicode strings can be converted to Py_UCS4, got "
                     "length %zd",
                     n);
        return false;
    }
    out = static_cast<char>(PyUnicode_READ_CHAR(o, 0) & 0xFF);
    return true;
}

template <fixed_string Name, auto Class, class Key>
struct key : typed_arg<Name, Class, Key*, true> {
    static constexpr bool python = true, output = false, text_output = false, late = true;
    struct holder {
        PyObject* o;
        int64_t k;
        bool set(Key* a) {
            o = reinterpret_cast<PyObject*>(a);
            return key_of<Key>(o, detail::class_of<Class>(), k);
        }
        int64_t native() { return k; }
        bool record(int32_t status) { return record_on_key(o, status); }
    };
};

template <fixed_string Name, auto Class>
struct vec : typed_arg<Name, Class, Vector3*, false> {
    static constexpr bool python = true, output = false, text_output = false;
    struct holder {
        double* p;
        bool set(Vector3* v) {
            p = v->__pyx_vtab->data_ptr(v);
            return true;
        }
        const double* native() { return p; }
    };
};

template <fixed_string Name>
struct code : text_arg<Name> {
    static constexpr bool python = true, output = false, text_output = false;
    struct holder {
        char c;
        bool set(PyObject* o) { return char_code(o, c); }
        char native() { return c; }
    };
};

}  // namespace vorn::svc
