"""The hostile-argument sweep of one module, run in a child process:

    python -m support.sweep MODULE CASEFILE

Every public constructor, module function, method and property of the
module's classes, and every method-table slot that takes Python objects, is
called with hostile arguments (wrong types, None, huge and negative integers,
NaN and infinities, non-ASCII, NUL and very long text, objects whose number
and text conversions raise, return the wrong type or recurse); instances are
pickled and copied, subclassed with hostile overrides, half-cleared as the
collector leaves them, and outlived by the views and lists they hand out;
services are used before the registry is initialised and after it is shut
down, through several registry cycles; a binding module's `ctypes` is
replaced by mocks. A call may return or raise an ordinary exception; a
SystemError (a C-level contract broken), any other BaseException or a crash
is a finding. The case in progress is kept in CASEFILE (a shared mapping that
survives a crash), so the parent can name it; the counts and findings are
written to CASEFILE.json at the end."""
import copy
import ctypes
import gc
import importlib
import inspect
import json
import math
import mmap
import os
import pickle
import re
import sys
import types
from unittest import mock

import support
from support import instances
from support.instances import (HOME, attribute, call, ctor_args, is_property, learn, made, make,
                               make_fresh, public_names, registry, registry_down, registry_up)

import vorn.standin

# ---- bookkeeping -----------------------------------------------------------

STATS = {"modules": 0, "classes": 0, "calls": 0, "slots": 0, "slots_skipped": 0,
         "entry_points": 0, "entry_points_skipped": 0, "reentrant_calls": 0}
FINDINGS = []
UNMADE = []  # classes of which no instance could be made
_case = None


def note(case):
    data = case.encode("utf-8", "replace")[:4000] + b"\0"
    _case[:len(data)] = data


def finding(case, what):
    if len(FINDINGS) < 200:
        FINDINGS.append(f"{case}: {what}")


def tname(v):
    return type(v).__name__


FAILED = object()


def _before_call(case):
    note(case)
    STATS["calls"] += 1


instances.before_call = _before_call
instances.on_finding = finding


def _unraisable(u):
    if u.exc_type is not None and not issubclass(u.exc_type, Exception) or u.exc_type is SystemError:
        finding(bytes(_case[:200]).split(b"\0")[0].decode(), f"unraisable {u.exc_type.__name__}")


# ---- hostile values ----------------------------------------------------------

class Raising:
    """Every conversion raises."""
    def _raise(self, *a, **k):
        raise ArithmeticError("hostile")
    __int__ = __index__ = __float__ = __complex__ = __str__ = __bytes__ = _raise
    __len__ = __iter__ = __bool__ = __getitem__ = __hash__ = __eq__ = __fspath__ = _raise

    def __getattr__(self, name):
        raise ArithmeticError("hostile " + name)


class WrongTypes:
    """Every conversion returns the wrong type."""
    def __int__(self):
        return "not an int"

    def __index__(self):
        return 1.5

    def __float__(self):
        return "not a float"

    def __str__(self):
        return 42

    def __len__(self):
        return -1

    def __bool__(self):
        return 2

    def __fspath__(self):
        return 3


class Recursing:
    """Every conversion converts itself again."""
    def __int__(self):
        return int(self)

    def __index__(self):
        return self.__index__()

    def __float__(self):
        return float(self)

    def __str__(self):
        return str(self)


class Huge:
    def __int__(self):
        return 2 ** 200

    __index__ = __int__

    def __float__(self):
        return math.inf


class IntSub(int):
    def __int__(self):
        raise ArithmeticError("hostile")

    __index__ = __int__


class FloatSub(float):
    def __float__(self):
        raise ArithmeticError("hostile")


class StrSub(str):
    def encode(self, *a, **k):
        raise ArithmeticError("hostile")

    def __eq__(self, other):
        raise ArithmeticError("hostile")

    __hash__ = str.__hash__

    def __str__(self):
        return self


HOSTILE = [
    None, NotImplemented, object(), type, 0, 1, -1, 2 ** 31 - 1, 2 ** 31, -2 ** 31, -2 ** 31 - 1,
    2 ** 63 - 1, 2 ** 63, -2 ** 63 - 1, 2 ** 64, -(10 ** 40), True, 0.5, -0.0, math.nan, math.inf,
    -math.inf, 1e308, 5e-324, "", "A", "é", "∑€\U0001d11e", "\udcff", "a\x00b", "\x00",
    "x" * 70000, b"A", bytearray(b"A"), memoryview(b"A"), [], [None], (), (0.0, 0.0, 0.0), {},
    {1: 2}, 1j, Raising(), WrongTypes(), Recursing(), Huge(), IntSub(5), FloatSub(1.5),
    StrSub("A"), len, sys,
]
NUMBERS = {
    "i32": [0, 1, -1, 2 ** 31 - 1, -2 ** 31],
    "i64": [0, 1, -1, 2 ** 63 - 1, -2 ** 63],
    "ssize": [0, 1, -1],
    "f64": [0.0, 1.0, math.nan, math.inf, -math.inf, -1e308],
    "f32": [0.0, math.nan, math.inf],
    "chr": [b"0", b"\x00", b"\x7f", b"\x80", b"\xff"],
    "bool": [False, True],
}
C_TYPES = {"i32": ctypes.c_int32, "i64": ctypes.c_int64, "ssize": ctypes.c_ssize_t,
           "f64": ctypes.c_double, "f32": ctypes.c_float, "chr": ctypes.c_char,
           "bool": ctypes.c_bool, "obj": ctypes.c_void_p, "raw": ctypes.c_void_p, "void": None}

# ---- one callable, one property, one slot ---------------------------------

# What a call says when the shape of its arguments is refused: their count
# or a keyword, as opposed to a value.
_SHAPE_REFUSED = re.compile(r"positional argument|keyword argument|takes no arguments"
                            r"|takes exactly one argument|required argument|multiple values"
                            r"|keywords must be strings|takes no keyword"
                            r"|takes (exactly|at least|at most) \d+ arguments?")


def refused_shape(fn, args, kwargs):
    """Whether `fn` refuses the shape of these arguments (None when the call
    ends in something else than a TypeError or a result)."""
    try:
        fn(*args, **kwargs)
    except TypeError as e:
        return bool(_SHAPE_REFUSED.search(str(e)))
    except Exception:
        return False
    finally:
        if os.getcwd() != HOME:
            os.chdir(HOME)
    return False


def shapes(case, fn, base):
    """The published signature accepts exactly the shapes of arguments that the
    callable accepts: `base` (arguments it took), one more, one fewer, none,
    an unknown keyword, and each of them by its name."""
    try:
        sig = inspect.signature(fn)
    except (TypeError, ValueError):
        return
    trials = [(list(base), {}), (list(base) + [None], {}), ([], {})]
    # A signature that takes any keyword hands it on to a callee that may
    # refuse it by its name.
    if not any(p.kind is p.VAR_KEYWORD for p in sig.parameters.values()):
        trials.append((list(base), {"no_such_keyword": 1}))
    if base:
        trials.append((list(base)[:-1], {}))
    names = [p.name for p in sig.parameters.values()
             if p.kind in (p.POSITIONAL_OR_KEYWORD, p.KEYWORD_ONLY)]
    positional = [p for p in sig.parameters.values()
                  if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]
    for k, p in enumerate(positional[:len(base)]):
        if p.kind is p.POSITIONAL_OR_KEYWORD:
            trials.append((list(base)[:k], {n: a for n, a in zip(names[names.index(p.name):],
                                                                   list(base)[k:])}))
    for args, kwargs in trials:
        note(f"{case} shape {len(args)} {sorted(kwargs)}")
        STATS["calls"] += 1
        try:
            sig.bind(*args, **kwargs)
            binds = True
        except TypeError:
            binds = False
        if binds == refused_shape(fn, args, kwargs):
            finding(case, f"signature {sig} {'binds' if binds else 'refuses'} "
                          f"{len(args)} positional and keywords {sorted(kwargs)}, the call "
                          f"{'refuses' if binds else 'takes'} them")


def hammer(case, fn, base, hostile=HOSTILE):
    shapes(case, fn, base)
    call(case + " too many", fn, *base, None, None)
    call(case + " bad keyword", fn, *base, **{"no_such_keyword": 1})
    if not base:
        for h in hostile:
            call(f"{case}({tname(h)})", fn, h)
    for i in range(len(base)):
        extra = []
        if hostile is HOSTILE and type(base[i]).__module__.split(".")[0] in ("vorn", "vexlib"):
            # Instances of the class asked for, with hostile overrides.
            extra = _hostile_instances(type(base[i]))
        for h in hostile + extra:
            args = list(base)
            args[i] = h
            call(f"{case} arg {i} = {tname(h)}", fn, *args)


_subclassed = {}


def _hostile_instances(cls):
    if cls not in _subclassed:
        _subclassed[cls] = []
        _subclassed[cls] = hostile_subclasses(cls)
    return _subclassed[cls]


def touch(case, value):
    """Use what a call handed out: length, items, buffer, text."""
    if value is None or isinstance(value, (int, float, str, bytes)):
        return
    call(case + " repr", repr, value)
    n = call(case + " len", len, value) if hasattr(value, "__len__") else None
    if isinstance(n, int) and n > 0:
        call(case + " [0]", lambda: value[0])
        call(case + " [-1]", lambda: value[-1])
        call(case + " [0:1]", lambda: value[0:1])
    call(case + " [n]", lambda: value[2 ** 40])
    call(case + " buffer", lambda: bytes(memoryview(value))[:16])


def sweep_property(case, obj, name, d):
    value = call(case + " get", getattr, obj, name)
    touch(case, value)
    if getattr(d, "__set__", None) is None:
        return
    for h in HOSTILE:
        call(f"{case} = {tname(h)}", setattr, obj, name, h)
    if value is not None:
        call(case + " restore", setattr, obj, name, value)
    call(case + " del", delattr, obj, name)


def sweep_methods(case, obj, cls, hostile=HOSTILE):
    for name in public_names(cls):
        d = attribute(cls, name)
        if is_property(d):
            sweep_property(f"{case}.{name}", obj, name, d)
            continue
        bound = call(f"{case}.{name} (lookup)", getattr, obj, name)
        if not callable(bound) or isinstance(bound, type):
            continue
        base, result, _ = learn(f"{case}.{name}", bound)
        touch(f"{case}.{name}()", result)
        hammer(f"{case}.{name}", bound, base, hostile)


def table_of(cls):
    return support.slots(cls)


def _py(addr):
    """Take the new reference a slot returned."""
    if not addr:
        return None
    obj = ctypes.cast(addr, ctypes.py_object).value
    ctypes.pythonapi.Py_DecRef(ctypes.c_void_p(addr))
    return obj


def _choices(kinds, subclassed):
    """The values to pass for each parameter kind: hostile objects, edge
    numbers, or a valid instance of the class a typed parameter names (and
    instances of its hostile subclasses); None when one cannot be given."""
    out = []
    for k in kinds:
        if k == "obj":
            out.append(HOSTILE)
        elif isinstance(k, str) and k in NUMBERS:
            out.append(NUMBERS[k])
        elif isinstance(k, type):
            cls = k
            inst = make(cls)
            if inst is None:
                return None
            out.append([inst] + (_hostile_instances(cls) if subclassed else []))
        else:
            return None
    return out


def sweep_slots(case, cls, selves):
    if "__pyx_vtable__" not in cls.__dict__:
        return
    slots = table_of(cls)
    # A binding's export slots call their export as they are, unchecked, and
    # only while the library is loaded: its own three slots are swept.
    binding = cls.__module__.startswith("vorn.wrappers.")
    for n, s in enumerate(slots):
        kinds = list(s.params)
        if s.result == "hole":  # a slot the table leaves empty
            continue
        if "raw" in kinds or (binding and n >= 3):  # native values: none valid to give
            STATS["slots_skipped"] += 1
            continue
        STATS["slots"] += 1
        argtypes = [ctypes.py_object if k == "obj" or isinstance(k, type) else C_TYPES[k]
                    for k in kinds]
        if s.flagged:
            argtypes.append(ctypes.c_int)
        fn = support.slot(cls, n, C_TYPES[s.result], *argtypes)
        choices = _choices(kinds, subclassed=False)
        if choices is None:
            STATS["slots_skipped"] += 1
            continue
        flags = [0, 1] if s.flagged else [None]
        for self_obj in selves:
            for flag in flags:
                extra = [] if flag is None else [flag]
                base = [c[0] for c in choices]
                variants = [base] + [base[:i] + [v] + base[i + 1:]
                                     for i, c in enumerate(choices) for v in c[1:]]
                for args in variants:
                    label = f"{case} slot {n} {s.name} self={tname(self_obj)} flag={flag} " + \
                        ",".join(tname(a) for a in args)
                    r = call(label, fn, self_obj, *args, *extra, failed=FAILED)
                    if s.result == "obj" and r is not FAILED:
                        if r is None:
                            # Null, and ctypes found no exception set.
                            finding(label, "null object result without an exception")
                        else:
                            touch(label, _py(r))


def _kinds_of(sig):
    """(result kind, [param kinds]) of an entry-point signature string."""
    m = re.fullmatch(r"\s*(.+?)\s*\((.*)\)\s*", sig)
    if not m:
        return None, None
    out = []
    for c in [m.group(1)] + [a for a in m.group(2).split(",") if a.strip()]:
        c = c.replace("const", "").strip()
        if c.endswith("*"):
            name = c[:-1].strip()
            cls = next((k for k in all_classes() if k.__name__ == name), "unknown")
            out.append("obj" if name == "PyObject" else cls)
        else:
            out.append({"double": "f64", "int": "i32", "int32_t": "i32", "int64_t": "i64",
                        "char": "chr", "float": "f32", "bool": "bool"}.get(c, "unknown"))
    return out[0], out[1:]


def sweep_entry_points(mod):
    """The module's native entry points, with valid instances where they take
    one (and instances of hostile subclasses) and edge values for numbers."""
    for fname, cap in getattr(mod, "__pyx_capi__", {}).items():
        addr, sig = support.capi(mod, fname)
        result, kinds = _kinds_of(sig)
        case = f"{mod.__name__}.__pyx_capi__[{fname}]"
        choices = _choices(kinds or ["unknown"], subclassed=True)
        if choices is None or isinstance(result, str) and result == "unknown":
            STATS["entry_points_skipped"] += 1
            continue
        STATS["entry_points"] += 1
        restype = ctypes.c_void_p if isinstance(result, type) or result == "obj" else C_TYPES[result]
        fn = ctypes.PYFUNCTYPE(restype, *[ctypes.py_object if isinstance(k, type)
                                         else C_TYPES[k] for k in kinds])(addr)
        base = [c[0] for c in choices]
        for args in [base] + [base[:i] + [v] + base[i + 1:]
                              for i, c in enumerate(choices) for v in c[1:]]:
            label = f"{case} " + ",".join(tname(a) if not isinstance(a, (int, float)) else repr(a)
                                          for a in args)
            r = call(label, fn, *args, failed=FAILED)
            if restype is ctypes.c_void_p and r is not FAILED:
                if r is None:
                    finding(label, "null object result without an exception")
                else:
                    touch(label, _py(r))


def sweep_pickling(case, obj):
    for proto in range(pickle.HIGHEST_PROTOCOL + 1):
        data = call(f"{case} pickle {proto}", pickle.dumps, obj, proto)
        if data is not None:
            call(f"{case} unpickle {proto}", pickle.loads, data)
    call(case + " copy", copy.copy, obj)
    call(case + " deepcopy", copy.deepcopy, obj)
    reduced = call(case + " __reduce__", lambda: obj.__reduce__())
    if isinstance(reduced, tuple) and len(reduced) >= 2 and callable(reduced[0]):
        args = reduced[1] if isinstance(reduced[1], tuple) else ()
        hammer(case + " reconstruct", reduced[0], list(args))
    if hasattr(obj, "__setstate__"):
        states = HOSTILE + [(), (None,), (1, 2, 3), (None,) * 40, ([],) * 5, {"a": 1}]
        for st in states:
            call(f"{case} __setstate__({tname(st)})", lambda: obj.__setstate__(st))


# ---- hostile subclasses ----------------------------------------------------------

def _variants(name):
    def raises(self, *a, **k):
        raise LookupError("hostile override " + name)

    def wrong(self, *a, **k):
        return object()

    def none(self, *a, **k):
        return None

    def recurse(self, *a, **k):
        return getattr(self, name)(*a, **k)

    def huge(self, *a, **k):
        return 2 ** 200

    def nan(self, *a, **k):
        return math.nan

    def text(self, *a, **k):
        return "\udcff" * 600

    def reenter(self, *a, **k):
        # Shuts down what the caller is in the middle of using.
        base = type(self).__mro__[1]
        if hasattr(base, "deinitialize"):
            base.deinitialize(self)
        registry().deinitialize()
        return None
    return [raises, wrong, none, recurse, huge, nan, text, reenter]


def hostile_subclasses(cls):
    if not cls.__flags__ & (1 << 10):  # Py_TPFLAGS_BASETYPE
        return []
    names = [n for n in public_names(cls)
             if callable(attribute(cls, n)) and not is_property(attribute(cls, n))
             and not n.startswith("__")]
    slots = table_of(cls) or []
    names += [s.name for s in slots if s.flagged and s.name not in names]
    out = []
    for k in range(len(_variants(''))):
        ns = {n: _variants(n)[k] for n in names}
        sub = call(f"{cls.__qualname__} hostile subclass {k}",
                   types.new_class, f"Hostile{k}{cls.__name__}", (cls,), None,
                   lambda d, ns=ns: d.update(ns))
        if sub is None:
            continue
        inst = call(f"{cls.__qualname__} hostile subclass {k}()", sub, *ctor_args(cls))
        if inst is not None:
            out.append(inst)
    return out


# ---- Python code run in the middle of a service call ---------------------------------

def _in_folder(fn):
    os.chdir(vorn.standin.FOLDER)
    try:
        fn()
    finally:
        os.chdir(HOME)


_CARDS = []


def _churn():
    """Add observations, remove them all, add them again."""
    from vexlib.vector3 import Vector3
    from vorn.services.obs_service import ObsService
    svc = ObsService()
    if not _CARDS:
        _CARDS.extend(svc.ObsFieldsToB3Card(85, n, 211, 25934.5, 12.5, -45.25, 1000.0, -1.5, 0.125,
                                            -0.25, 1e-3, ord("4"), 4, 2, 77, 9, Vector3())
                      for n in range(1, 60))
    for c in _CARDS:
        svc.ObsLoadCard(c)
    svc.ObsRemoveAll()
    for c in _CARDS:
        svc.ObsLoadCard(c)


def reentry_actions(obj, binding_class):
    """What Python code run mid-call may do to the service `obj`."""
    return {
        "service shut down": lambda: obj.deinitialize(),
        "registry shut down": lambda: registry().deinitialize(),
        "re-initialised": lambda: (obj.deinitialize(), _in_folder(obj.initialize)),
        "binding None": lambda: obj.__setstate__((None,)),
        "binding replaced": lambda: obj.__setstate__((binding_class(),)),
        "records added and removed": _churn,
    }


class _Acting:
    """A number whose conversion first runs `act`."""
    def __init__(self, value, act):
        self.value, self.act = value, act

    def _run(self):
        act, self.act = self.act, None
        if act:
            act()
        return self.value

    def __int__(self):
        return int(self._run())

    __index__ = __int__

    def __float__(self):
        return float(self._run())


def _acting(value, act):
    """`value` in a form whose conversion or reading by the service runs
    `act` first; None when nothing about it runs Python code."""
    from vorn.data.keys.root_tag import _AstroKey
    from vorn.data.obs import BaseOb
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return _Acting(value, act)
    if isinstance(value, _AstroKey) and hasattr(value, "key"):
        answer = value.key

        class ActingKey(type(value)):
            @property
            def key(self):
                return _Acting(answer, self.act)._run()
        k = ActingKey()
        k.act = act
        return k
    if isinstance(value, BaseOb):
        key = _acting(value.sighting_tag, act)
        # set_sighting_tag, slot 1 of the record's table
        support.slot(BaseOb, 1, ctypes.py_object, ctypes.py_object)(value, key)
        return value
    return None


def sweep_reentry(case, cls):
    """Every method of a service called with one argument whose conversion
    (or key) shuts the service or the registry down, re-initialises the
    service, replaces its binding, or adds and removes observations."""
    skip = {"initialize", "deinitialize", "_load_required_services", "__reduce__",
            "__reduce_ex__", "__setstate__"}
    registry_up()
    obj = call(case + " (re-entry)", cls)
    if obj is None:
        return
    binding_class = type(obj.__reduce__()[2][0])
    names = [n for n in public_names(cls) if n not in skip and not is_property(attribute(cls, n))]
    bases = {n: learn(f"{case}.{n} (re-entry)", getattr(obj, n))[0] for n in names}
    for what in reentry_actions(obj, binding_class):
        for name in names:
            for i in range(len(bases[name])):
                registry_up()
                svc = call(f"{case} (re-entry {what})", cls)
                if svc is None:
                    continue
                args = list(bases[name])
                value = _acting(args[i], reentry_actions(svc, binding_class)[what])
                if value is None:
                    continue
                args[i] = value
                STATS["reentrant_calls"] += 1
                call(f"{case}.{name} arg {i} runs: {what}", getattr(svc, name), *args)
    registry_down()


# ---- the module --------------------------------------------------------------------

def all_classes():
    out = []
    for name, mod in list(sys.modules.items()):
        if mod is None or not (name.startswith("vorn.") or name.startswith("vexlib.")):
            continue
        for v in list(vars(mod).values()):
            if isinstance(v, type) and getattr(v, "__module__", None) == name:
                out.append(v)
    return out


def sweep_class(mod, cls):
    case = f"{mod.__name__}.{cls.__qualname__}"
    STATS["classes"] += 1
    obj = make(cls)
    hammer(case + "()", cls, ctor_args(cls))
    if obj is None:
        UNMADE.append(case)
        return
    selves = [obj]
    sweep_methods(case, obj, cls)
    sweep_pickling(case, obj)
    # Views and lists outliving their owners.
    fresh = make_fresh(cls)
    if fresh is not None:
        handed = [call(f"{case}.{n} (owner)", getattr, fresh, n) for n in public_names(cls)
                  if is_property(attribute(cls, n))]
        del fresh
        gc.collect()
        for v in handed:
            touch(case + " after owner died", v)
            if hasattr(v, "__setitem__"):
                for h in (0, 1.5, math.nan, None, "A", 2 ** 70):
                    call(f"{case} view write after owner died {tname(h)}",
                         lambda: v.__setitem__(0, h))
    # Hostile subclasses: their overrides reached through the slots and from
    # the class's own methods.
    subs = hostile_subclasses(cls)
    for s in subs:
        sweep_methods(f"{case} as {type(s).__name__}", s, type(s), HOSTILE[:12])
        sweep_pickling(f"{case} as {type(s).__name__}", s)
    registry_up()
    sweep_slots(case, cls, selves + subs)
    registry_up()
    if hasattr(cls, "_load_required_services") and not cls.__flags__ & (1 << 9):
        sweep_reentry(case, cls)
        registry_up()
    # Objects the collector left half-cleared.
    half = make_fresh(cls)
    if half is not None and ctypes.c_void_p.from_address(id(cls) + 24 * support.PTR).value:
        call(case + " tp_clear", support.tp_clear, half)
        sweep_methods(case + " (cleared)", half, cls, HOSTILE[:8])
        sweep_pickling(case + " (cleared)", half)
        sweep_slots(case + " (cleared)", cls, [half])
        call(case + " tp_clear twice", support.tp_clear, half)
        del half
        gc.collect()


def sweep_mock_ctypes(mod):
    """A binding module whose `ctypes` (or `_ctypes`) is a mock."""
    classes = [c for c in vars(mod).values() if isinstance(c, type) and c.__module__ == mod.__name__]
    real = {n: getattr(mod, n) for n in ("ctypes", "_ctypes") if hasattr(mod, n)}
    cdll = mock.MagicMock()
    # Each load a real one, as the binding frees each once.
    cdll.LoadLibrary.side_effect = lambda *a, **k: ctypes.CDLL(support.standin_path("DllMain"))
    mocks = [
        mock.MagicMock(),
        types.SimpleNamespace(cdll=cdll, addressof=lambda f: 0, CDLL=ctypes.CDLL),
        types.SimpleNamespace(cdll=cdll, addressof=lambda f: 2 ** 70, CDLL=ctypes.CDLL),
        types.SimpleNamespace(cdll=cdll, addressof=lambda f: id(f), CDLL=ctypes.CDLL),
        types.SimpleNamespace(cdll=ctypes.cdll, addressof=lambda f: 8, CDLL=ctypes.CDLL),
        types.SimpleNamespace(cdll=ctypes.cdll, addressof=Raising(), CDLL=ctypes.CDLL),
        None,
    ]
    for attr in real:
        for m in mocks:
            setattr(mod, attr, m)
            for cls in classes:
                case = f"{mod.__name__}.{cls.__name__} with {attr} = {tname(m)}"
                w = call(case + " ()", cls)
                if w is None:
                    continue
                old = os.getcwd()
                os.chdir(vorn.standin.FOLDER)
                for meth in ("initialize", "_initialize_function_pointers", "deinitialize",
                             "deinitialize"):
                    if hasattr(w, meth):
                        call(f"{case}.{meth}", getattr(w, meth))
                os.chdir(old)
            setattr(mod, attr, real[attr])
        # A real load, then the mock in place for the freeing.
        for cls in classes:
            w = call(f"{cls.__name__}() real", cls)
            if w is None or not hasattr(w, "initialize"):
                continue
            os.chdir(vorn.standin.FOLDER)
            call(f"{cls.__name__}.initialize real", w.initialize)
            os.chdir(HOME)
            for m in mocks:
                setattr(mod, attr, m)
                call(f"{cls.__name__}.deinitialize with {attr} = {tname(m)}", w.deinitialize)
            setattr(mod, attr, real[attr])
            call(f"{cls.__name__}.deinitialize real", w.deinitialize)


def sweep_module(name):
    STATS["modules"] += 1
    # Before the registry is initialised: construction and every function.
    mod = call(f"import {name}", importlib.import_module, name)
    if mod is None:
        finding(name, "import failed")
        return
    classes = [v for v in vars(mod).values() if isinstance(v, type) and v.__module__ == name]
    functions = [(k, v) for k, v in vars(mod).items()
                 if callable(v) and not isinstance(v, type)
                 and getattr(v, "__module__", name) == name and not k.startswith("_pyx")
                 and (not k.startswith("__") or "unpickle" in k)]
    for cls in classes:
        obj = call(f"{name}.{cls.__qualname__}() before the registry", cls, *ctor_args(cls))
        if obj is not None:
            sweep_methods(f"{name}.{cls.__qualname__} before the registry", obj, cls, HOSTILE[:6])
    made.clear()
    registry_up()
    for fname, fn in functions:
        base, result, _ = learn(f"{name}.{fname}", fn)
        touch(f"{name}.{fname}()", result)
        hammer(f"{name}.{fname}", fn, base)
        registry_up()
    for cls in classes:
        sweep_class(mod, cls)
        registry_up()
    sweep_entry_points(mod)
    if hasattr(mod, "ctypes") or hasattr(mod, "_ctypes"):
        sweep_mock_ctypes(mod)
    # After the registry is shut down: the instances made so far, stale.
    registry_down()
    for cls, (args, obj) in list(made.items()):
        if obj is not None and cls.__module__ == name:
            sweep_methods(f"{name}.{cls.__qualname__} after shutdown", obj, cls, HOSTILE[:6])
    # Registry cycles: up, construct, down.
    for k in range(3):
        registry_up()
        for cls in classes:
            obj = call(f"cycle {k} {cls.__qualname__}()", cls, *ctor_args(cls))
            if obj is not None and hasattr(obj, "initialize"):
                call(f"cycle {k} {cls.__qualname__}.initialize", obj.initialize)
        registry_down()
    # A second initialisation of the module.
    saved = sys.modules.pop(name)
    call(f"re-import {name}", importlib.import_module, name)
    sys.modules[name] = saved


def main(name, casefile):
    global _case
    with open(casefile, "wb") as f:
        f.write(b"\0" * 4096)
    fd = os.open(casefile, os.O_RDWR)
    _case = mmap.mmap(fd, 4096)
    sys.unraisablehook = _unraisable
    sys.setrecursionlimit(400)
    gc.collect()
    sweep_module(name)
    gc.collect()
    note("finished")
    with open(casefile + ".json", "w") as f:
        json.dump({"stats": STATS, "findings": FINDINGS, "unmade": UNMADE}, f)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
