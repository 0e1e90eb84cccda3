"""Timing from C for the benchmarks (imported by them; running it does nothing).

Method-table slots are called by native code, so they are timed from native
code: through ctypes, the call machinery costs several times what a slot does
and hides the differences that matter. This module compiles a tiny extension
with the C compiler on PATH ($CC, else cc) at first use and offers:

- loop_<form>(address, n, self, *args): call the function at `address` n times
  from C and return the nanoseconds per call; the forms are the slot
  prototypes the benchmarks use (see SOURCE);
- loop_call(callable, n): callable() n times from C, nanoseconds per call;
- loop_observation(address, n, key, pos, vel, ext_arr): the observation
  factory, building one type 2 record per call;
- bare_i32(), bare_double_i32(k): the least a METH_FASTCALL function can do
  to return a native number from an export (set with set_number_exports);
- bare_text(): the least a METH_FASTCALL function can do to return a native
  message, the reference for text-returning methods: one native call that
  fills a 128-byte buffer (set with set_text_export(address)), the blank
  padding dropped, the rest decoded;
- interleaved(measures): the best of several rounds of each measure, taken
  in turns.

Every benchmark times through `best`: a loop_* form from C, or a statement or
a callable from Python. Method-table slots are reached through `slot_address`
and `slot`, the test harness's own (tests/support).
"""
import gc
import hashlib
import importlib.util
import os
import subprocess
import sys
import sysconfig
import tempfile
import timeit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support import slot, slot_address  # noqa: E402,F401

SOURCE = r"""
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

static int parse(PyObject* const* a, Py_ssize_t n, Py_ssize_t want, void** fn, Py_ssize_t* count) {
    if (n != want) {
        PyErr_Format(PyExc_TypeError, "expected %zd arguments", want);
        return 0;
    }
    *fn = PyLong_AsVoidPtr(a[0]);
    *count = PyLong_AsSsize_t(a[1]);
    return !PyErr_Occurred();
}

/* Results that are objects are dropped at once, as a native caller would. */
#define OBJECT_LOOP(call)                                       \
    double t0 = now_ns();                                       \
    for (Py_ssize_t i = 0; i < count; ++i) {                    \
        PyObject* r = call;                                     \
        if (!r) return NULL;                                    \
        Py_DECREF(r);                                           \
    }                                                           \
    return PyFloat_FromDouble((now_ns() - t0) / count);

typedef PyObject* (*obj_fn)(PyObject*);
typedef PyObject* (*obj_flag_fn)(PyObject*, int);
typedef PyObject* (*obj_obj_flag_fn)(PyObject*, PyObject*, int);
typedef PyObject* (*obj_i64_flag_fn)(PyObject*, int64_t, int);
typedef double (*double_flag_fn)(PyObject*, int);
typedef void* (*ptr_fn)(PyObject*);

/* loop_obj(address, n, self): PyObject* f(self) */
static PyObject* loop_obj(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 3, &fn, &count)) return NULL;
    OBJECT_LOOP(((obj_fn)fn)(a[2]))
}

/* loop_obj_flag(address, n, self, flag): PyObject* f(self, flag) */
static PyObject* loop_obj_flag(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 4, &fn, &count)) return NULL;
    int flag = (int)PyLong_AsLong(a[3]);
    OBJECT_LOOP(((obj_flag_fn)fn)(a[2], flag))
}

/* loop_obj_obj_flag(address, n, self, arg, flag): PyObject* f(self, arg, flag) */
static PyObject* loop_obj_obj_flag(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 5, &fn, &count)) return NULL;
    int flag = (int)PyLong_AsLong(a[4]);
    OBJECT_LOOP(((obj_obj_flag_fn)fn)(a[2], a[3], flag))
}

/* loop_obj_i64_flag(address, n, self, value, flag): PyObject* f(self, int64, flag) */
static PyObject* loop_obj_i64_flag(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 5, &fn, &count)) return NULL;
    int64_t value = PyLong_AsLongLong(a[3]);
    int flag = (int)PyLong_AsLong(a[4]);
    if (PyErr_Occurred()) return NULL;
    OBJECT_LOOP(((obj_i64_flag_fn)fn)(a[2], value, flag))
}

/* loop_double_flag(address, n, self, flag): double f(self, flag) */
static PyObject* loop_double_flag(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 4, &fn, &count)) return NULL;
    int flag = (int)PyLong_AsLong(a[3]);
    volatile double sink = 0;
    double t0 = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        double r = ((double_flag_fn)fn)(a[2], flag);
        if (r == -1.0 && PyErr_Occurred()) return NULL;
        sink += r;
    }
    (void)sink;
    return PyFloat_FromDouble((now_ns() - t0) / count);
}

/* loop_ptr(address, n, self): void* f(self) */
static PyObject* loop_ptr(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 3, &fn, &count)) return NULL;
    void* volatile sink;
    double t0 = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) sink = ((ptr_fn)fn)(a[2]);
    (void)sink;
    return PyFloat_FromDouble((now_ns() - t0) / count);
}

/* loop_call(callable, n): callable() from C, as a native caller of a Python
   method does; the reference for method entries without the interpreter's
   own call path (which specializes only some callables). */
static PyObject* loop_call(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    if (n != 2) return PyErr_Format(PyExc_TypeError, "expected 2 arguments");
    Py_ssize_t count = PyLong_AsSsize_t(a[1]);
    if (count <= 0) return PyErr_Occurred() ? NULL : PyErr_Format(PyExc_ValueError, "n <= 0");
    double t0 = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* r = PyObject_CallNoArgs(a[0]);
        if (!r) return NULL;
        Py_DECREF(r);
    }
    return PyFloat_FromDouble((now_ns() - t0) / count);
}

/* loop_i32_flag(address, n, self, flag): int32_t f(self, flag) */
typedef int32_t (*i32_flag_fn)(PyObject*, int);
static PyObject* loop_i32_flag(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 4, &fn, &count)) return NULL;
    int flag = (int)PyLong_AsLong(a[3]);
    volatile int32_t sink = 0;
    double t0 = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) sink += ((i32_flag_fn)fn)(a[2], flag);
    (void)sink;
    return PyFloat_FromDouble((now_ns() - t0) / count);
}

/* The least a METH_FASTCALL function can do to return a native number:
   bare_i32() calls an int32_t(void) export, bare_double_i32(k) a
   double(int32_t) one (addresses set with set_number_exports). */
static int32_t (*i32_export)(void);
static double (*double_i32_export)(int32_t);

static PyObject* set_number_exports(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    if (n != 2) return PyErr_Format(PyExc_TypeError, "expected 2 arguments");
    i32_export = (int32_t (*)(void))PyLong_AsVoidPtr(a[0]);
    double_i32_export = (double (*)(int32_t))PyLong_AsVoidPtr(a[1]);
    if (PyErr_Occurred()) return NULL;
    Py_RETURN_NONE;
}

static PyObject* bare_i32(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    return PyLong_FromLong(i32_export());
}

static PyObject* bare_double_i32(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    if (n != 1) return PyErr_Format(PyExc_TypeError, "expected 1 argument");
    long k = PyLong_AsLong(a[0]);
    if (k == -1 && PyErr_Occurred()) return NULL;
    return PyFloat_FromDouble(double_i32_export((int32_t)k));
}

static void (*text_export)(char*);

static PyObject* set_text_export(PyObject* m, PyObject* address) {
    text_export = (void (*)(char*))PyLong_AsVoidPtr(address);
    if (PyErr_Occurred()) return NULL;
    Py_RETURN_NONE;
}

/* Blank padding dropped a word at a time, then byte by byte. */
static PyObject* bare_text(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    char buf[129] = {0};
    text_export(buf);
    size_t len = strnlen(buf, 128);
    uint64_t word;
    while (len >= 8 && (memcpy(&word, buf + len - 8, 8), word == 0x2020202020202020ULL)) len -= 8;
    while (len && buf[len - 1] == ' ') --len;
    return PyUnicode_DecodeUTF8(buf, (Py_ssize_t)len, "strict");
}

/* loop_observation(address, n, key, pos, vel, ext_arr): the observation
   factory's prototype, building a type 2 record from fixed fields. */
typedef PyObject* (*observation_fn)(PyObject*, char, int32_t, int32_t, double, double, double,
    double, double, double, double, double, char, int32_t, int32_t, int32_t, int32_t,
    PyObject*, PyObject*, PyObject*);
static PyObject* loop_observation(PyObject* m, PyObject* const* a, Py_ssize_t n) {
    void* fn; Py_ssize_t count;
    if (!parse(a, n, 6, &fn, &count)) return NULL;
    OBJECT_LOOP(((observation_fn)fn)(a[2], 'U', 12345, 211, 25000.5, 10.0, 200.0, 500.0, 0, 0,
                                     0, 0, '2', 3, 0, 0, 0, a[3], a[4], a[5]))
}

static PyMethodDef methods[] = {
    {"loop_obj", (PyCFunction)(void (*)(void))loop_obj, METH_FASTCALL, NULL},
    {"loop_obj_flag", (PyCFunction)(void (*)(void))loop_obj_flag, METH_FASTCALL, NULL},
    {"loop_obj_obj_flag", (PyCFunction)(void (*)(void))loop_obj_obj_flag, METH_FASTCALL, NULL},
    {"loop_obj_i64_flag", (PyCFunction)(void (*)(void))loop_obj_i64_flag, METH_FASTCALL, NULL},
    {"loop_double_flag", (PyCFunction)(void (*)(void))loop_double_flag, METH_FASTCALL, NULL},
    {"loop_ptr", (PyCFunction)(void (*)(void))loop_ptr, METH_FASTCALL, NULL},
    {"loop_call", (PyCFunction)(void (*)(void))loop_call, METH_FASTCALL, NULL},
    {"loop_i32_flag", (PyCFunction)(void (*)(void))loop_i32_flag, METH_FASTCALL, NULL},
    {"loop_observation", (PyCFunction)(void (*)(void))loop_observation, METH_FASTCALL, NULL},
    {"set_number_exports", (PyCFunction)(void (*)(void))set_number_exports, METH_FASTCALL, NULL},
    {"bare_i32", (PyCFunction)(void (*)(void))bare_i32, METH_FASTCALL, NULL},
    {"bare_double_i32", (PyCFunction)(void (*)(void))bare_double_i32, METH_FASTCALL, NULL},
    {"set_text_export", set_text_export, METH_O, NULL},
    {"bare_text", (PyCFunction)(void (*)(void))bare_text, METH_FASTCALL, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef def = {PyModuleDef_HEAD_INIT, "_ctimer_native", NULL, -1, methods};

PyMODINIT_FUNC PyInit__ctimer_native(void) { return PyModule_Create(&def); }
"""

_module = None


def native():
    """The compiled helper module (built once per source and interpreter)."""
    global _module
    if _module is not None:
        return _module
    tag = hashlib.sha1((SOURCE + sys.version).encode()).hexdigest()[:12]
    folder = os.path.join(tempfile.gettempdir(), f"vorn-bench-{os.getuid()}-{tag}")
    os.makedirs(folder, exist_ok=True)
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    target = os.path.join(folder, "_ctimer_native" + suffix)
    if not os.path.exists(target):
        source = os.path.join(folder, "_ctimer_native.c")
        with open(source, "w") as f:
            f.write(SOURCE)
        partial = target + f".{os.getpid()}"
        subprocess.run([os.environ.get("CC", "cc"), "-O2", "-shared", "-fPIC",
                        "-I", sysconfig.get_paths()["include"], source, "-o", partial],
                       check=True)
        os.replace(partial, target)
    spec = importlib.util.spec_from_file_location("_ctimer_native", target)
    _module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(_module)
    return _module


def interleaved(measures, rounds=5):
    """The fastest of several rounds of each measure, the measures taking
    turns, so that a busy machine weighs on all of them alike."""
    best_of = [float("inf")] * len(measures)
    for _ in range(rounds):
        for i, measure in enumerate(measures):
            best_of[i] = min(best_of[i], measure())
    return best_of


def best(what, *args, number=200_000, repeat=7, globals=None, setup=None, collect=False):
    """Nanoseconds per call: the fastest of `repeat` runs of `number` calls.

    `what` is a loop_* form of `native()`, called as what(args[0], number,
    *args[1:]) so that the calls are made from C; or a statement (run with
    `globals`) or a callable, timed with timeit: `setup`, a callable, runs
    untimed before each run, and the collector is off while it is timed
    unless `collect` (a run that makes many objects, timed as a program
    runs it). number=None: as many calls as take about 50 ms.
    """
    if _module is not None and getattr(what, "__self__", None) is _module \
            and what.__name__.startswith("loop_"):
        return min(what(*args[:1], number, *args[1:]) for _ in range(repeat))

    def prepare():
        if setup is not None:
            setup()
        if collect:
            gc.enable()
    timer = timeit.Timer(what, setup=prepare, globals=globals)
    if number is None:
        number = max(200, int(0.05 / max(timer.timeit(200) / 200, 1e-9)))
    return min(timer.repeat(number=number, repeat=repeat)) / number * 1e9
