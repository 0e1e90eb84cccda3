// Service parameters over the package's own classes, for the service frame's
// method lists (frame.hpp):
//
//   key<name, &Key_Type, Key>   a key object (or None); the native value is its
//                               `key`, read after the other arguments, and a
//                               `recorded` status lands on it through add_error
//   data<name, &Rec_Type, Rec>  a record (None refused); the native value is
//                               the address its data_ptr slot gives
//   vec<name, &Vector3_Type>    a Vector3 so: the address of its x, y, z
//   new_record<&Rec_Type, Rec>  an output: a new record, made before any
//                               argument is taken, that the call fills through
//                               its data_ptr address
//   key_window<name, &ObsKeyList_Type, start, length>
//                               a key list (None refused) of which the call
//                               reads the keys [start, start + length), the
//                               two numbers being the native parameters at
//                               those positions; the window must lie inside
//                               the list's buffer
//   code<name>                  a one-character str (or None, which fails in
//                               the body) as its native char
#pragma once
#include <Python.h>
#include <cstdint>
#include <tuple>
#include <utility>
#include "vexlib/vector3.hpp"
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/data/keys/sighting_tag_list.hpp"
#include "vorn/services/frame.hpp"

namespace vorn::services {

// `o.key` as a signed 64-bit integer: the field itself for an exact `Key`,
// the attribute otherwise (a Python subclass may redefine it).
template <class Key>
bool key_of(PyObject* o, PyTypeObject* exact, int64_t& out) {
    if (Py_TYPE(o) == exact) {
        out = reinterpret_cast<Key*>(o)->key;
        return true;
    }
    static interned name{"key"};
    ref v = name.get() ? ref::steal(PyObject_GetAttr(o, name.get())) : ref{};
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
    static constexpr bool python = true, late = true;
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

template <class Rec> using data_ptr_t = decltype(std::declval<Rec*>()->__pyx_vtab->data_ptr(nullptr));

template <fixed_string Name, auto Class, class Rec>
struct data : typed_arg<Name, Class, Rec*, false> {
    static constexpr bool python = true;
    struct holder {
        data_ptr_t<Rec> p;
        bool set(Rec* r) {
            p = r->__pyx_vtab->data_ptr(r);
            return true;
        }
        data_ptr_t<Rec> native() { return p; }
    };
};

template <fixed_string Name, auto Class> using vec = data<Name, Class, Vector3>;

template <auto Class, class Rec>
struct new_record {
    static constexpr bool python = false;
    // An override standing in for a method that returns only this record
    // must give one too (or None).
    using result = typed_result<Class, true>;
    struct holder {
        ref o;
        bool make() {
            o = ref::steal(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(detail::class_of<Class>())));
            return bool(o);
        }
        data_ptr_t<Rec> native() {
            auto* r = reinterpret_cast<Rec*>(o.get());
            return r->__pyx_vtab->data_ptr(r);
        }
        PyObject* result() { return o.release(); }
    };
};

// IndexError unless the window [start, start + length) lies inside a
// buffer of `size` elements (ValueError when there are none): the native
// library reads every key of the window.
// A window that starts at the end of the list is outside it too, even when
// empty: the library may read its first key.
inline bool window_inside(const char* list, Py_ssize_t size, int32_t start, int32_t length) {
    if (size == 0) {
        PyErr_Format(PyExc_ValueError, "%s holds no keys", list);
        return false;
    }
    if (start < 0 || length < 0 || start >= size || int64_t{start} + length > size) {
        PyErr_Format(PyExc_IndexError,
                     "a track of %d keys from index %d lies outside %s, which holds %zd keys",
                     length, start, list, size);
        return false;
    }
    return true;
}

template <fixed_string Name, auto Class, size_t Start, size_t Length>
struct key_window : typed_arg<Name, Class, ObsKeyList*, false> {
    static constexpr bool python = true;
    struct holder {
        ObsKeyList* list;
        const int64_t* keys = nullptr;
        bool set(ObsKeyList* l) {
            list = l;
            return true;
        }
        template <class H> bool check(H& h) {
            if (!window_inside(Name.value, list->buffer.rows, std::get<Start>(h).v,
                               std::get<Length>(h).v))
                return false;
            keys = list->__pyx_vtab->to_ptr(list);
            return keys != nullptr;
        }
        const int64_t* native() { return keys; }
    };
};

template <fixed_string Name>
struct code : text_arg<Name> {
    static constexpr bool python = true;
    struct holder {
        char c;
        bool set(PyObject* o) { return char_code(o, c); }
        char native() { return c; }
    };
};

}  // namespace vorn::services
