// The parameters of every callable the runtime makes: methods, module
// functions, constructors and service methods describe their parameters
// with the same descriptors, take their arguments by the one path below and
// give the same text signature.
//
//   arg<double, "tof">                       a number, converted (int32_t,
//                                            int64_t, char, double, bool)
//   text_arg<"card">                         exactly a str, or None
//   typed_arg<"r1", &Vector3_Type, Vector3*, false>
//                                            an instance of the class or of a
//                                            subclass (None when the last
//                                            argument is true)
//   object_param<"state">                    any object
//   defaulted<arg<bool, "prograde">, "True", true>
//                                            optional, with the default's
//                                            text and value
//
// A descriptor gives `type` (what the body receives), `desc` (its `param`,
// below) and `to_python` (the value as an override receives it).
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/convert.hpp"
#include "vorn/runtime/kinds.hpp"
#include "vorn/runtime/types.hpp"

namespace vorn {

// A string usable as a template argument: `method<"dot", ...>`.
template <size_t N> struct fixed_string {
    char value[N]{};
    constexpr fixed_string(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) value[i] = s[i];
    }
};


// One parameter as the one path and the text signature see it.
struct param {
    const char* name;
    value_kind kind;  // a number (converted), a text or an object (tested): kinds.hpp
    PyTypeObject* (*type)() = nullptr;  // objects: the accepted class, read when used
    bool none_ok = true;                // objects
    const char* default_text = nullptr; // the signature's default; null: required
};

constexpr bool converts(value_kind k) { return is_number(k); }

// Convert a number argument into `out` (of the kind's native type).
inline bool convert_argument(const param& p, PyObject* o, void* out) {
    if (p.kind == value_kind::f64) return to_double(o, *static_cast<double*>(out));  // the most common
    switch (p.kind) {
        case value_kind::i32: return to_int32(o, *static_cast<int32_t*>(out));
        case value_kind::i64: return to_int64(o, *static_cast<int64_t*>(out));
        case value_kind::chr: return to_char(o, *static_cast<char*>(out));
        case value_kind::boolean: return to_bool(o, *static_cast<bool*>(out));
        default: return true;
    }
}

// Test a text or object argument and store it (a pointer) in `out`.
inline bool test_argument(const param& p, PyObject* o, void* out) {
    if (p.kind == value_kind::text) {
        if (!check_text_arg(o, p.name)) return false;
    } else if (p.type && !check_arg_type(o, p.type(), p.name, p.none_ok)) {
        return false;
    }
    std::memcpy(out, &o, sizeof o);
    return true;
}

// The one order in which every callable takes its arguments: the numbers
// converted left to right, then the texts and objects type-tested left to
// right; the first failure ends it. Absent (null) arguments keep what `outs`
// hold, their defaults.
//
// `out(i)` is where argument i goes (a native value of its kind, or the
// object itself); `outs` an array of such addresses. (Inlined: given a
// callable's own constant parameter list, the loop folds to its conversions.)
template <class Out>
    requires std::is_invocable_r_v<void*, Out, int>
[[gnu::always_inline]] inline bool take_arguments(const param* ps, int n, PyObject* const* objs,
                                                  Out out) {
    bool tests = false;   // any text or object given (numbers alone are common)
    for (int i = 0; i < n; ++i) {
        PyObject* o = objs[i];
        if (!o) continue;
        const value_kind k = ps[i].kind;
        if (k == value_kind::f64) {  // the most common: one test
            if (!to_double(o, *static_cast<double*>(out(i)))) return false;
        } else if (!converts(k)) {
            tests = true;
        } else if (!convert_argument(ps[i], o, out(i))) {
            return false;
        }
    }
    for (int i = 0; tests && i < n; ++i)
        if (objs[i] && !converts(ps[i].kind) && !test_argument(ps[i], objs[i], out(i)))
            return false;
    return true;
}
[[gnu::always_inline]] inline bool take_arguments(const param* ps, int n, PyObject* const* objs,
                                                  void* const* outs) {
    return take_arguments(ps, n, objs, [outs](int i) { return outs[i]; });
}

// How a callable is called, for its text signature.
enum class call_form : uint8_t {
    positional,  // each argument by position only (no argument, or one)
    keywords,    // by position or keyword
};

// "name($self, a, b=0, /)\n--\n\n" followed by `doc`: the text signature
// CPython reads ahead of a docstring (`self` is "$self", "$module", "$type"
// or null for a class or a static function). A null `doc` leaves the
// docstring None. May throw std::bad_alloc.
std::string text_signature(const char* name, const char* self, const param* ps, int n,
                           call_form form, const char* doc);

// A copy of `text` kept for the life of the process (a class's name or
// docstring, which the interpreter keeps pointing at). May throw std::bad_alloc.
const char* kept_text(std::string text);

// The text signature, kept so. May throw std::bad_alloc.
const char* kept_text_signature(const char* name, const char* self, const param* ps, int n,
                                call_form form, const char* doc);

namespace detail {
// A class given as `&Static_Type` or as `&Imported_Type` (a pointer filled at
// module init).
template <auto Ref> PyTypeObject* class_of() {
    if constexpr (std::is_same_v<decltype(Ref), PyTypeObject**>)
        return *Ref;
    else
        return Ref;
}
template <class T> constexpr value_kind number_kind() {
    static_assert(std::is_arithmetic_v<T>, "a number is double, int32_t, int64_t, char or bool");
    return kind_of<T>();
}
// An object argument as an override receives it: null, from a native
// caller, stands for None (new reference).
inline PyObject* object_to_python(PyObject* o) { return Py_NewRef(o ? o : Py_None); }
}  // namespace detail

// ---- the descriptors -----------------------------------------------------------

template <class T, fixed_string Name> struct arg {
    using type = T;
    static constexpr param desc{Name.value, detail::number_kind<T>()};
    static constexpr T initial{};
    // From a native caller: nothing to check.
    static bool from_native(T&) { return true; }
    static PyObject* to_python(T v) { return from(v); }
};

template <fixed_string Name> struct text_arg {
    using type = PyObject*;
    static constexpr param desc{Name.value, value_kind::text};
    static constexpr PyObject* initial = nullptr;
    // From a native caller: null stands for None.
    static bool from_native(PyObject*& o) {
        if (!o) o = Py_None;
        return check_text_arg(o, Name.value);
    }
    static PyObject* to_python(PyObject* o) { return detail::object_to_python(o); }
};

template <fixed_string Name, auto Class, class Ptr = PyObject*, bool NoneOk = true>
struct typed_arg {
    using type = Ptr;
    static constexpr param desc{Name.value, value_kind::object, &detail::class_of<Class>, NoneOk};
    static constexpr Ptr initial = nullptr;
    // From a native caller, which may hand anything over: the same test, null
    // standing for None.
    static bool from_native(Ptr& p) {
        PyObject* o = p ? reinterpret_cast<PyObject*>(p) : Py_None;
        p = reinterpret_cast<Ptr>(o);
        return check_arg_type(o, detail::class_of<Class>(), Name.value, NoneOk);
    }
    static PyObject* to_python(Ptr p) {
        return detail::object_to_python(reinterpret_cast<PyObject*>(p));
    }
};

template <fixed_string Name> struct object_param {
    using type = PyObject*;
    static constexpr param desc{Name.value, value_kind::object};
    static constexpr PyObject* initial = nullptr;
    static bool from_native(PyObject*& o) {
        if (!o) o = Py_None;
        return true;
    }
    static PyObject* to_python(PyObject* o) { return detail::object_to_python(o); }
};

// An optional parameter: `Text` is its default as the signature shows it,
// `Value` what the body receives when it is absent.
template <class P, fixed_string Text, auto Value> struct defaulted : P {
    static constexpr param desc{P::desc.name, P::desc.kind, P::desc.type, P::desc.none_ok, Text.value};
    static constexpr typename P::type initial = Value;
    static constexpr bool optional = true;
};

template <class P> constexpr bool optional_param = requires { requires P::optional; };

// Leading parameters without a default: the required count. (Tested by the
// flag: GCC with UBSan does not fold a test of `desc.default_text` here.)
template <class... P> constexpr int required_count() {
    constexpr bool required[] = {!optional_param<P>..., false};
    int n = 0;
    while (n < static_cast<int>(sizeof...(P)) && required[n]) ++n;
    return n;
}


// ---- taking Python arguments for a body ---------------------------------------

// The Python form of a callable with parameters P: no parameter is
// METH_NOARGS, one required parameter METH_O (by position only), anything
// else by position or keyword through the runtime's parser, with errors
// named after the callable; the arguments go through the one path of
// params.hpp into `values`, which start as the parameters' defaults.
template <class... P> struct python_form {
    using values = std::tuple<typename P::type...>;
    static constexpr size_t arity = sizeof...(P);
    static constexpr int required = required_count<P...>();
    static constexpr param params[arity > 0 ? arity : 1] = {P::desc...};
    static constexpr int flags = arity == 0                    ? METH_NOARGS
                                 : arity == 1 && required == 1 ? METH_O
                                                               : METH_FASTCALL | METH_KEYWORDS;
    static constexpr call_form form =
        flags == (METH_FASTCALL | METH_KEYWORDS) ? call_form::keywords : call_form::positional;

    static values initial() { return values{P::initial...}; }

    // The bound arguments `objs` (null: absent) into `v`.
    static bool take(PyObject* const* objs, values& v) {
        return [&]<size_t... I>(std::index_sequence<I...>) {
            void* outs[] = {&std::get<I>(v)...};
            return take_arguments(params, static_cast<int>(arity), objs, outs);
        }(std::index_sequence_for<P...>{});
    }

    // The arguments of a fast call, bound by `sig`, into `v`.
    static bool take(signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                     values& v) {
        PyObject* objs[arity > 0 ? arity : 1];
        return parse_args(sig, args, nargs, kwnames, objs) && take(objs, v);
    }

    // The Python entry of a callable C for this form: its py_noargs, py_one
    // or py_fast.
    template <class C> static PyCFunction entry_of() {
        if constexpr (flags == METH_NOARGS)
            return C::py_noargs;
        else if constexpr (flags == METH_O)
            return C::py_one;
        else
            return fastcall(C::py_fast);
    }

    // The docstring with the text signature ahead of it; `self` as in
    // text_signature. May throw std::bad_alloc.
    static const char* doc(const char* name, const char* self, const char* text) {
        return kept_text_signature(name, self, params, static_cast<int>(arity), form, text);
    }
};

}  // namespace vorn
