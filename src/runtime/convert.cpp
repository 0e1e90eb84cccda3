/*
 * Converts Python objects to C values and checks argument types, returning false with a Python
 * exception set on any failure. Integer targets go through to_narrow, which reads an int directly
 * or takes a non-int's __int__ result via as_pylong, then checks the value against the target's
 * range. Type errors are worded in argument style by raise_arg_type or in assignment style by
 * check_set_type.
 */
#include "vorn/runtime/convert.hpp"
#include <limits>

namespace vorn {

namespace {

// The int value of `o`, not an int, following its __int__.
ref as_pylong(PyObject* o) {
    PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
    if (!nb || !nb->nb_int) {
        PyErr_SetString(PyExc_TypeError, "an integer is required");
        return {};
    }
    ref r = ref::steal(nb->nb_int(o));
    // A null r means __int__ raised, and an exact int needs no further check.
    if (!r || PyLong_CheckExact(r.get())) return r;
    if (!PyLong_Check(r.get())) {
        PyErr_Format(PyExc_TypeError, "__%.4s__ returned non-%.4s (type %.200s)", "int", "int",
                     Py_TYPE(r.get())->tp_name);
        return {};
    }
    // As the interpreter's own int() conversion warns, whatever its version.
    if (PyErr_WarnFormat(PyExc_DeprecationWarning, 1,
                         "__int__ returned non-int (type %.200s).  The ability to return an "
                         "instance of a strict subclass of int is deprecated, and may be removed "
                         "in a future version of Python.",
                         Py_TYPE(r.get())->tp_name) < 0)
        return {};
    return r;
}

template <class T>
bool to_narrow(PyObject* o, T& out, const char* too_large) {
    ref converted;  // (an int, the common case, is read as it is)
    // converted stays empty for int and its subclasses, bool included, so those are read in place.
    if (!PyLong_Check(o) && !(converted = as_pylong(o))) return false;
    int overflow = 0;
    // Reads through long long and then range-checks, so 300 into signed char sets no overflow flag
    // but fails because 300 > 127.
    long long x = PyLong_AsLongLongAndOverflow(converted ? converted.get() : o, &overflow);
    // -1 is also a legitimate value, so only a pending exception marks failure.
    if (x == -1 && PyErr_Occurred()) return false;
    if (overflow || x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max()) {
        PyErr_SetString(PyExc_OverflowError, too_large);
        return false;
    }
    out = static_cast<T>(x);
    return true;
}

}  // namespace

bool to_int64(PyObject* o, int64_t& out) {
    return to_narrow<int64_t>(o, out, "value too large to convert to int64_t");
}

bool to_int32(PyObject* o, int32_t& out) {
    return to_narrow<int32_t>(o, out, "value too large to convert to int32_t");
}

bool to_char(PyObject* o, char& out) {
    signed char c;
    // Going through signed char fixes the range at -128..127 whether plain char is signed or not.
    if (!to_narrow<signed char>(o, c, "value too large to convert to char")) return false;
    out = static_cast<char>(c);
    return true;
}

bool to_double(PyObject* o, double& out) {
    // Exact floats are read directly, while anything else goes through PyFloat_AsDouble's
    // __float__ or __index__ lookup.
    double d = PyFloat_CheckExact(o) ? PyFloat_AS_DOUBLE(o) : PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) return false;
    out = d;
    return true;
}

bool to_bool(PyObject* o, bool& out) {
    // Any object has a truth value, so only an exception raised while testing it fails.
    int t = PyObject_IsTrue(o);
    if (t < 0) return false;
    out = t != 0;
    return true;
}

bool check_str_or_none(PyObject* o) {
    // Str subclasses are rejected, and only an exact str or None passes.
    if (o == Py_None || PyUnicode_CheckExact(o)) return true;
    PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "str", Py_TYPE(o)->tp_name);
    return false;
}

namespace {
bool raise_arg_type(PyObject* o, const char* expected, const char* argname) {
    PyErr_Format(PyExc_TypeError,
                 "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 argname, expected, Py_TYPE(o)->tp_name);
    return false;
}
}  // namespace

bool check_arg_type(PyObject* o, PyTypeObject* type, const char* argname, bool none_ok) {
    // Unlike check_text_arg, subclasses of the expected type are accepted.
    if ((none_ok && o == Py_None) || PyObject_TypeCheck(o, type)) return true;
    return raise_arg_type(o, type->tp_name, argname);
}

bool check_text_arg(PyObject* o, const char* argname) {
    if (o == Py_None || PyUnicode_CheckExact(o)) return true;
    return raise_arg_type(o, "str", argname);
}

bool check_set_type(PyObject* o, PyTypeObject* type, bool none_ok) {
    if ((none_ok && o == Py_None) || PyObject_TypeCheck(o, type)) return true;
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(o)->tp_name,
                 type->tp_name);
    return false;
}

}  // namespace vorn
