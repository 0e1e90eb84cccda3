// Test-only module over the runtime's native text helper, built by
// tests/test_text.py.
#define PY_SSIZE_T_CLEAN
#include <cstring>
#include <type_traits>
#include <utility>
#include "vorn/runtime/text.hpp"

// Text handed to a native reader must not be writable: the encoded bytes
// object may be one the interpreter shares.
static_assert(std::is_same_v<decltype(std::declval<vorn::ascii_text&>().c_str()), const char*>);

// reuse(text1, width1, text2, width2): the bytes a native reader sees after
// one helper was set to text1 and then to text2, up to width2 + 1 bytes.
static PyObject* reuse(PyObject*, PyObject* args) {
    PyObject *a, *b;
    Py_ssize_t wa, wb;
    if (!PyArg_ParseTuple(args, "OnOn", &a, &wa, &b, &wb)) return nullptr;
    vorn::ascii_text t;
    if (!t.set(a, static_cast<size_t>(wa))) return nullptr;
    if (!t.set(b, static_cast<size_t>(wb))) return nullptr;
    Py_ssize_t n = PyUnicode_GET_LENGTH(b);
    return PyBytes_FromStringAndSize(t.c_str(), (n > wb ? n : wb) + 1);
}

// decode(data, strip): `data` as a native writer leaves it in an output
// buffer of 8 declared bytes (at most 9 are written, the terminator's room).
static PyObject* decode(PyObject*, PyObject* args) {
    const char* data;
    Py_ssize_t n;
    int strip;
    if (!PyArg_ParseTuple(args, "y#p", &data, &n, &strip)) return nullptr;
    vorn::text_buffer<8> buf;
    std::memcpy(buf.data, data, n < 9 ? n : 9);
    return buf.decode(strip);
}

static PyMethodDef methods[] = {{"reuse", reuse, METH_VARARGS, nullptr},
                                {"decode", decode, METH_VARARGS, nullptr},
                                {nullptr, nullptr, 0, nullptr}};
static PyModuleDef def = {PyModuleDef_HEAD_INIT, "text_probe", nullptr, -1, methods};
PyMODINIT_FUNC PyInit_text_probe() { return PyModule_Create(&def); }
