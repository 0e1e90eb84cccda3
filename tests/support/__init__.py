"""Shared test harness: method-table slots by name (or number) and the
descriptions the tables publish, native entry points, struct fields at their offsets,
unraisable capture, pickle checksums, the stand-in libraries, the calls they
see and their bindings' exports."""
import _ctypes
import contextlib
import hashlib
import importlib
import ctypes
import os
import pathlib
import subprocess
import sys
from typing import NamedTuple

import vorn.standin

REPO = pathlib.Path(__file__).resolve().parents[2]

_api = ctypes.pythonapi
_api.PyCapsule_GetPointer.restype = ctypes.c_void_p
_api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
_api.PyCapsule_GetName.restype = ctypes.c_char_p
_api.PyCapsule_GetName.argtypes = [ctypes.py_object]
_api.PyCapsule_GetContext.restype = ctypes.c_void_p
_api.PyCapsule_GetContext.argtypes = [ctypes.py_object]

PTR = ctypes.sizeof(ctypes.c_void_p)


# ---- method tables -------------------------------------------------------

def table_address(cls):
    """Address of the method table a class publishes as `__pyx_vtable__`."""
    return _api.PyCapsule_GetPointer(cls.__dict__["__pyx_vtable__"], None)


class Slot(NamedTuple):
    name: str
    result: str    # "obj", "i32", "i64", "f64", "chr", "bool", "void", "raw"; "hole": none
    params: tuple  # kinds after self (and before the flag); a class for a typed one
    flagged: bool  # takes the dispatch flag last


def slot_number(cls, n):
    """The number of the slot named `n` in `cls`'s table (`n` itself when it
    is a number): a service's slots move when an export is added before
    them, so tests name them."""
    if isinstance(n, int):
        return n
    names = [s.name for s in slots(cls)]
    assert names.count(n) == 1, f"{cls.__qualname__}'s table has no slot {n!r}"
    return names.index(n)


def slot_of(cls, n):
    """Slot `n` (a name or a number) of `cls`'s table as a callable, its
    prototype from the published description: call it with the object, the
    arguments and, for a flagged slot, the dispatch flag."""
    n = slot_number(cls, n)
    s = slots(cls)[n]
    argtypes = [ctypes.py_object if isinstance(k, type) else KIND_CTYPES[k] for k in s.params]
    return slot(cls, n, KIND_CTYPES[s.result], *argtypes, *([ctypes.c_int] if s.flagged else []))


def slots(cls):
    """The slots of the table `cls` (or its nearest base with one) publishes,
    from the description published beside it; None without a table."""
    for k in cls.__mro__:
        cap = k.__dict__.get("__pyx_vtable__")
        if cap is not None:
            describe = _api.PyCapsule_GetContext(cap)
            assert describe, f"{k.__qualname__} publishes its table without a description"
            return [Slot(*entry) for entry in ctypes.PYFUNCTYPE(ctypes.py_object)(describe)()]
    return None


def slot_address(cls, n):
    """The address in slot `n` (a name or a number); null for a hole."""
    return ctypes.c_void_p.from_address(table_address(cls) + slot_number(cls, n) * PTR).value


def slot(cls, n, restype, *argtypes):
    """Slot `n` (a name or a number) of `cls`'s table as a callable; the
    first argument is the object (pass it as is). Runs with the interpreter
    lock held and raises the exception a slot leaves set."""
    address = slot_address(cls, n)
    assert address, f"slot {n!r} of {cls.__qualname__}'s table is a hole"
    proto = ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)
    return proto(address)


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


# ---- pickling ------------------------------------------------------------

def pickle_checksum(members):
    """The checksum that identifies the pickled state of `members` (the member
    names as a checksum message lists them, ", "-separated): the first seven
    hex digits of the MD5 of the names joined by spaces."""
    text = " ".join(members.split(", "))
    return int(hashlib.md5(text.encode()).hexdigest()[:7], 16)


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


ADDRESS = None  # an expected argument of `check_calls` that is an address: its class is checked


def check_calls(obj, library, calls):
    """Call each (method, args, kwargs, native) of `calls` on `obj` and check
    that `library` saw the export of the method's name, with the arguments
    `native` lists as `last_call` reads them: their classes, and their values
    but for an ADDRESS."""
    for name, args, kwargs, native in calls:
        getattr(obj, name)(*args, **kwargs)
        seen_name, seen = last_call(library)
        assert seen_name == name
        assert [k for k, _ in seen] == [k for k, _ in native], name
        assert [v for (_, v), (_, e) in zip(seen, native) if e is not ADDRESS] == \
            [e for _, e in native if e is not ADDRESS], name


# The binding of each native library: its module and class.
BINDINGS = {
    "DllMain": ("vorn.wrappers.root_library_wrapper", "DllMainWrapper"),
    "EnvConst": ("vorn.wrappers.earth_model_wrapper", "EnvConstWrapper"),
    "TimeFunc": ("vorn.wrappers.time_func_wrapper", "TimeFuncWrapper"),
    "Obs": ("vorn.wrappers.obs_wrapper", "ObsWrapper"),
    "Rotas": ("vorn.wrappers.rotas_wrapper", "RotasWrapper"),
    "Sgp4Prop": ("vorn.wrappers.analytic_flight_wrapper", "Sgp4PropWrapper"),
    "Sensor": ("vorn.wrappers.station_wrapper", "SensorWrapper"),
    "SatState": ("vorn.wrappers.craft_status_wrapper", "SatStateWrapper"),
    "Lamod": ("vorn.wrappers.gaze_wrapper", "LamodWrapper"),
    "Aof": ("vorn.wrappers.zone_watch_wrapper", "AofWrapper"),
    "AstroFunc": ("vorn.wrappers.astro_func_wrapper", "AstroFuncWrapper"),
    "SpProp": ("vorn.wrappers.sp_prop_wrapper", "SpPropWrapper"),
    "ExtEphem": ("vorn.wrappers.ext_ephem_wrapper", "ExtEphemWrapper"),
    "Vcm": ("vorn.wrappers.vcm_wrapper", "VcmWrapper"),
    "ObsOps": ("vorn.wrappers.obs_ops_wrapper", "ObsOpsWrapper"),
    "SpVec": ("vorn.wrappers.sp_vec_wrapper", "SpVecWrapper"),
    "BatchDC": ("vorn.wrappers.batch_d_c_wrapper", "BatchDCWrapper"),
    "Tle": ("vorn.wrappers.tle_wrapper", "TleWrapper"),
}

KIND_CTYPES = {"i32": ctypes.c_int32, "i64": ctypes.c_int64, "f64": ctypes.c_double,
               "chr": ctypes.c_char, "bool": ctypes.c_bool, "raw": ctypes.c_void_p,
               "obj": ctypes.py_object, "void": None}


def binding_class(library):
    module, name = BINDINGS[library]
    return getattr(importlib.import_module(module), name)


def exports(library):
    """The exports of a library: [(name, restype, [argtypes])] in binding
    order, from the description its binding publishes with its table (slots
    after the binding's own three)."""
    return [(s.name, KIND_CTYPES[s.result], [KIND_CTYPES[k] for k in s.params])
            for s in slots(binding_class(library))[3:]]


def build_standin_without(library, export, folder):
    """Build `library`.dll lacking `export` into `folder` (a test-only build).
    Stand-ins other than DllMain find DllMain.dll in the installed folder."""
    folder = pathlib.Path(folder)
    out = folder / f"{library}.dll"
    script = folder / f"{library}.map"
    script.write_text("{ global: *; local: %s; };\n" % export)
    cmd = [os.environ.get("CXX", "c++"), "-std=c++20", "-shared", "-fPIC", "-fno-gnu-unique",
           "-I", str(REPO / "src"), "-I", str(REPO / "src" / "runtime" / "include"),
           str(REPO / "src" / "standin" / f"{library}.cpp"),
           f"-Wl,--version-script={script}", "-o", str(out)]
    if library != "DllMain":
        cmd += [standin_path("DllMain"), f"-Wl,-rpath,{vorn.standin.FOLDER}"]
    subprocess.run(cmd, check=True)
    return out


def faults(folder):
    """A library built into `folder` that, preloaded (LD_PRELOAD) with
    $VORN_FAULT set to "<call>:<text>", makes that call fail for files whose
    path contains the text (faults.cpp)."""
    out = pathlib.Path(folder) / "faults.so"
    if not out.exists():
        subprocess.run([os.environ.get("CXX", "c++"), "-shared", "-fPIC", "-O1",
                        str(REPO / "tests" / "support" / "faults.cpp"), "-ldl",
                        "-o", str(out)], check=True)
    return out
