"""Shared test harness: method-table slots by number, native entry points,
struct fields at their offsets, unraisable capture, the stand-in libraries and
their export tables."""
import _ctypes
import contextlib
import ctypes
import os
import pathlib
import re
import subprocess
import sys

import vorn.standin

REPO = pathlib.Path(__file__).resolve().parents[2]
EXPORTS_DIR = REPO / "src" / "vorn" / "wrappers" / "exports"

_api = ctypes.pythonapi
_api.PyCapsule_GetPointer.restype = ctypes.c_void_p
_api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
_api.PyCapsule_GetName.restype = ctypes.c_char_p
_api.PyCapsule_GetName.argtypes = [ctypes.py_object]

PTR = ctypes.sizeof(ctypes.c_void_p)


# ---- method tables -------------------------------------------------------

def table_address(cls):
    """Address of the method table a class publishes as `__pyx_vtable__`."""
    return _api.PyCapsule_GetPointer(cls.__dict__["__pyx_vtable__"], None)


def slot_address(cls, n):
    return ctypes.c_void_p.from_address(table_address(cls) + n * PTR).value


def slot(cls, n, restype, *argtypes):
    """Slot `n` of `cls`'s table as a callable; the first argument is the
    object (pass it as is). Runs with the interpreter lock held and raises
    the exception a slot leaves set."""
    proto = ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)
    return proto(slot_address(cls, n))


# ---- native entry points -------------------------------------------------

def capi(module, name):
    """(address, signature) of an entry point in `module.__pyx_capi__`."""
    cap = module.__pyx_capi__[name]
    sig = _api.PyCapsule_GetName(cap)
    return _api.PyCapsule_GetPointer(cap, sig), sig.decode()


# ---- struct fields -------------------------------------------------------

HEAD = 2 * PTR  # refcount and type of every object


def field(obj, offset, ctype):
    """The ctypes view of the field at `offset` bytes into `obj`."""
    return ctype.from_address(id(obj) + offset)


def tp_clear(obj):
    """Run the class's tp_clear on `obj`, as the collector does on a cycle."""
    # PyTypeObject: tp_clear is the 25th pointer-sized field (stable since 3.8).
    fn = ctypes.c_void_p.from_address(id(type(obj)) + 24 * PTR).value
    ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.py_object)(fn)(obj)


# ---- unraisable reports --------------------------------------------------

@contextlib.contextmanager
def unraisable():
    """Collect the unraisable reports made inside the block."""
    seen = []
    old = sys.unraisablehook
    sys.unraisablehook = seen.append
    try:
        yield seen
    finally:
        sys.unraisablehook = old


# ---- stand-in libraries --------------------------------------------------

def standin_path(library):
    return os.path.join(vorn.standin.FOLDER, library + ".dll")


def standin(library):
    """The stand-in library itself, for its Standin_ test hooks."""
    lib = ctypes.CDLL(standin_path(library))
    if library == "DllMain":
        lib.Standin_RootHandle.restype = ctypes.c_int64
    return lib


@contextlib.contextmanager
def standin_open(library):
    """The stand-in library for the block only: closed again afterwards, so
    it stays loaded (with its state) only while something else holds it."""
    lib = standin(library)
    try:
        yield lib
    finally:
        _ctypes.dlclose(lib._handle)


class _CallRecord(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char * 64), ("count", ctypes.c_int32),
                ("kinds", ctypes.c_char * 32), ("ints", ctypes.c_int64 * 32),
                ("reals", ctypes.c_double * 32)]


def last_call(library):
    """(export name, [(kind, value), ...]) of the last export call that the
    loaded stand-in saw; kind is 'q' (int64/pointer), 'i' (int32), 'c' (char,
    value as bytes) or 'd' (double)."""
    with standin_open(library) as lib:
        lib.Standin_LastCall.restype = ctypes.c_void_p
        rec = _CallRecord.from_address(lib.Standin_LastCall())
        args = []
        for k in range(rec.count):
            kind = chr(bytes(rec.kinds)[k])
            value = {"d": rec.reals[k], "c": bytes([rec.ints[k] & 0xFF])}.get(kind, rec.ints[k])
            args.append((kind, value))
        return rec.name.decode(), args


_CTYPES = {
    "void": None,
    "int64_t": ctypes.c_int64,
    "int32_t": ctypes.c_int32,
    "char": ctypes.c_char,
    "double": ctypes.c_double,
}


def _ctype(decl):
    decl = decl.strip()
    if "*" in decl:
        return ctypes.c_void_p
    words = [w for w in decl.split() if w != "const"]
    return _CTYPES[words[0]]


def exports(library):
    """The export table of a library: [(name, restype, [argtypes])] in
    binding order, read from the same file the binding and stand-in use."""
    text = (EXPORTS_DIR / f"{library}.def").read_text().replace("\\\n", " ")
    rows = []
    for name, ret, args in re.findall(r"X\(C,\s*(\w+),\s*([\w\s\*]+?)\s*\(([^)]*)\)\)", text):
        argtypes = [_ctype(a) for a in args.split(",")] if args.strip() else []
        rows.append((name, _ctype(ret), argtypes))
    return rows


def build_standin_without(library, export, folder):
    """Build `library`.dll lacking `export` into `folder` (a test-only build).
    Stand-ins other than DllMain find DllMain.dll in the installed folder."""
    folder = pathlib.Path(folder)
    out = folder / f"{library}.dll"
    script = folder / f"{library}.map"
    script.write_text("{ global: *; local: %s; };\n" % export)
    cmd = [os.environ.get("CXX", "c++"), "-std=c++20", "-shared", "-fPIC", "-fno-gnu-unique",
           "-I", str(REPO / "src"), str(REPO / "src" / "standin" / f"{library}.cpp"),
           f"-Wl,--version-script={script}", "-o", str(out)]
    if library != "DllMain":
        cmd += [standin_path("DllMain"), f"-Wl,-rpath,{vorn.standin.FOLDER}"]
    subprocess.run(cmd, check=True)
    return out
