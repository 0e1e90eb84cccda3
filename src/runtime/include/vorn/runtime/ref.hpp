// Owning reference to a Python object. Every code path that holds a new
// reference holds it in a `ref`, so early returns cannot leak it.
#pragma once
#include <Python.h>
#include <utility>

namespace vorn {

namespace detail {
// Set as the interpreter begins to exit (the module's atexit callback, which
// runs before it finalises), with the thread that exits it: only from then
// on can a thread be unwound without a thread state, and only the exiting
// thread holds the interpreter. Each module has its own (its copy of the
// runtime, its symbols hidden); a fork's child clears it.
inline bool exiting = false;
inline unsigned long exiting_thread = 0;
// The thread that finalises the interpreter, as far as can be told: the
// main thread (a fork's child: the forking thread).
inline unsigned long main_thread = 0;
// Whether the current thread state is this thread's own, asked only once the
// interpreter finalises without having told `exiting` (its atexit callbacks
// cleared, or the module first loaded while they ran).
inline bool thread_state_is_mine() {
#if PY_VERSION_HEX >= 0x030D0000
    return PyThreadState_GetUnchecked() != nullptr;
#elif PY_VERSION_HEX >= 0x030C0000
    // The current thread state is per thread; this is the public way to read
    // that it is there without the fatal error of PyThreadState_Get.
    return PyThreadState_GetDict() != nullptr;
#else
    // One current thread state for the process: it must be this thread's.
    // Once a subinterpreter has existed PyGILState_Check says yes to every
    // thread, so only the thread that finalises is taken.
    return PyThread_get_thread_ident() == main_thread && PyGILState_GetThisThreadState() &&
           PyGILState_Check();
#endif
}
}  // namespace detail

// Whether this thread holds the interpreter, for a destructor. The
// interpreter ends a daemon thread that takes its lock back while it
// finalises by unwinding it from there (barrier.hpp), without a thread
// state; the destructors of our frames run on the way, and must then leave
// what they hold as it is (the process is ending; another thread may be
// using it). Until the interpreter exits every destructor runs holding it,
// and a drop costs a test and a call more. (Other threads that run between
// the exit's first steps and its finalising leave what they drop: a leak at
// exit.)
inline bool holds_interpreter() {
    if (detail::exiting) return PyThread_get_thread_ident() == detail::exiting_thread;
    return Py_IsInitialized() || detail::thread_state_is_mine();
}

class ref {
public:
    ref() = default;
    ref(const ref& o) : p_(o.p_) { Py_XINCREF(p_); }
    ref(ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    // Not noexcept: a drop can run Python code, which can take the
    // interpreter lock back and so be unwound (barrier.hpp).
    ~ref() noexcept(false) {
        if (p_ && holds_interpreter()) Py_DECREF(p_);
    }
    ref& operator=(ref o) { std::swap(p_, o.p_); return *this; }

    // Take ownership of a new reference (possibly null after an error).
    static ref steal(PyObject* p) { ref r; r.p_ = p; return r; }
    // Add a reference to a borrowed one.
    static ref borrow(PyObject* p) { Py_XINCREF(p); return steal(p); }

    PyObject* get() const { return p_; }
    PyObject* release() { PyObject* p = p_; p_ = nullptr; return p; }
    // New reference for returning to the interpreter.
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { Py_CLEAR(p_); }

private:
    PyObject* p_ = nullptr;
};

// Put `owned` (a new reference, or null) in a struct field of objects of
// some class, dropping the old one afterwards so that a destructor run by the
// drop sees a consistent object.
template <class T> void replace_field(T*& field, PyObject* owned) {
    PyObject* old = reinterpret_cast<PyObject*>(field);
    field = reinterpret_cast<T*>(owned);
    Py_XDECREF(old);
}
// The same with a borrowed object.
template <class T> void assign_field(T*& field, PyObject* borrowed) {
    replace_field(field, Py_NewRef(borrowed));
}

// Append to a list field that the collector may have cleared to None:
// AttributeError as for `None.append` instead of a call on a non-list.
inline int append_to_field(PyObject* list, PyObject* item) {
    if (list && PyList_Check(list)) return PyList_Append(list, item);
    PyErr_Format(PyExc_AttributeError, "'%.200s' object has no attribute 'append'",
                 list ? Py_TYPE(list)->tp_name : "NoneType");
    return -1;
}

}  // namespace vorn
