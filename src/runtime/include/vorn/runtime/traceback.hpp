// Traceback entries for native functions: the pending exception's traceback
// gets a frame of an empty code object named after the function and its
// source file, as the interpreter adds for its own C code. Header-only, so
// that a module using only the text helpers needs no runtime library.
#pragma once
#include <Python.h>
#include <frameobject.h>

namespace vorn {

inline void add_traceback(const char* function, const char* file, int line) {
    // Making the code object may run Python code (the file system encoding's
    // codec), which must not see the pending exception.
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyCodeObject* code = PyCode_NewEmpty(file, function, line);
    PyObject* globals = code ? PyDict_New() : nullptr;
    PyFrameObject* frame =
        globals ? PyFrame_New(PyThreadState_Get(), code, globals, nullptr) : nullptr;
    Py_XDECREF(globals);
    Py_XDECREF(code);
    // Without the entry the report still carries the original exception.
    if (!frame) PyErr_Clear();
    PyErr_Restore(type, value, tb);
    if (frame) {
        PyTraceBack_Here(frame);
        Py_DECREF(frame);
    }
}

}  // namespace vorn
