// Conversions between Python objects and native values, with the messages the
// package's users see. Each returns false with the exception set on failure.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/ref.hpp"

namespace vorn {

// An int, or an object with __int__ (a float truncates toward zero). Strings
// are never parsed, unlike int().
bool to_int64(PyObject* o, int64_t& out);
bool to_int32(PyObject* o, int32_t& out);
bool to_char(PyObject* o, char& out);     // 8-bit signed character code
bool to_double(PyObject* o, double& out);
bool to_bool(PyObject* o, bool& out);

// Exactly a str (no subclass) or None.
bool check_str_or_none(PyObject* o);
// None, `type` or a subclass; `argname` fills the message.
bool check_arg_type(PyObject* o, PyTypeObject* type, const char* argname, bool none_ok = true);
// A text argument: exactly a str (no subclass) or None; `argname` fills the
// message.
bool check_text_arg(PyObject* o, const char* argname);
// Setter form of the same test: "Cannot convert X to Y".
bool check_set_type(PyObject* o, PyTypeObject* type, bool none_ok = true);

inline PyObject* from(int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* from(int32_t v) { return PyLong_FromLong(v); }
inline PyObject* from(char v) { return PyLong_FromLong(static_cast<signed char>(v)); }
inline PyObject* from(double v) { return PyFloat_FromDouble(v); }
inline PyObject* from(bool v) { return Py_NewRef(v ? Py_True : Py_False); }

// Generic access for templates (properties, override results).
template <class T> bool to(PyObject* o, T& out);
template <> inline bool to<int64_t>(PyObject* o, int64_t& out) { return to_int64(o, out); }
template <> inline bool to<int32_t>(PyObject* o, int32_t& out) { return to_int32(o, out); }
template <> inline bool to<char>(PyObject* o, char& out) { return to_char(o, out); }
template <> inline bool to<double>(PyObject* o, double& out) { return to_double(o, out); }
template <> inline bool to<bool>(PyObject* o, bool& out) { return to_bool(o, out); }

}  // namespace vorn
