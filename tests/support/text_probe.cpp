// Test-only module over the runtime's native text helper, built by
// tests/test_text.py.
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

static PyMethodDef methods[] = {{"reuse", reuse, METH_VARARGS, nullptr}, {nullptr, nullptr, 0, nullptr}};
static PyModuleDef def = {PyModuleDef_HEAD_INIT, "text_probe", nullptr, -1, methods};
PyMODINIT_FUNC PyInit_text_probe() { return PyModule_Create(&def); }
