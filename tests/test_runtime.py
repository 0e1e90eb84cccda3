"""Rules every module follows: import once per process and interpreter,
argument messages, the singleton metaclass and the error record."""
import gc
import importlib
import os
import pickle
import sys

import pytest

from vorn.data.astro_error import AstroError
from vorn.metasingleton import Metasingleton

MODULES = ["vorn.metasingleton", "vorn.data.astro_error", "vorn.wrappers.root_library_wrapper",
           "vorn.services.services", "vorn.services._root_library_service",
           "vorn.services.root_library_service"]


@pytest.mark.parametrize("name", MODULES)
def test_reimport_gives_the_one_module(name):
    module = importlib.import_module(name)
    assert module.__test__ == {}
    del sys.modules[name]
    try:
        assert importlib.import_module(name) is module
    finally:
        sys.modules[name] = module


def in_subinterpreter(code, isolated):
    """(exception type name, message) that a new subinterpreter reports for
    `code`, or None. Isolated: its own GIL and the interpreter's own checks
    (from 3.12; before, every subinterpreter shares the main one's GIL)."""
    if sys.version_info >= (3, 13):
        interpreters = pytest.importorskip("_interpreters")
        interp = interpreters.create("isolated" if isolated else "legacy")
        try:
            failure = interpreters.run_string(interp, code)
            return failure and (failure.type.__name__, failure.msg)
        finally:
            interpreters.destroy(interp)
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create(isolated=isolated)
    try:
        interpreters.run_string(interp, code)
        return None
    except interpreters.RunFailedError as e:
        name, _, message = str(e).partition(": ")   # "<class 'ImportError'>: ..."
        return name.removeprefix("<class '").removesuffix("'>"), message
    finally:
        interpreters.destroy(interp)


OURS = "Interpreter change detected - this module can only be loaded into one interpreter per process."
# From 3.12 the interpreter refuses a module that does not declare support for
# a GIL of its own before the module's code runs.
ISOLATED = ("module vorn.metasingleton does not support loading in subinterpreters"
            if sys.version_info >= (3, 12) else OURS)


@pytest.mark.parametrize("isolated, message", [(False, OURS), (True, ISOLATED)])
def test_second_interpreter_is_refused(isolated, message):
    assert in_subinterpreter("import vorn.metasingleton", isolated) == ("ImportError", message)


@pytest.mark.parametrize("args, kwargs, message", [
    ((1,), {}, "__cinit__() takes exactly 3 positional arguments (1 given)"),
    ((1, 2, 3, 4), {}, "__cinit__() takes exactly 3 positional arguments (4 given)"),
    ((1,), {"message": 3}, "__cinit__() takes exactly 3 positional arguments (1 given)"),
    ((1, 2), {"message": 3, "x": 1}, "__cinit__() got an unexpected keyword argument 'x'"),
    ((1, 2, 3), {"trace": 1}, "__cinit__() got multiple values for keyword argument 'trace'"),
])
def test_argument_errors(args, kwargs, message):
    with pytest.raises(TypeError) as e:
        AstroError(*args, **kwargs)
    assert str(e.value) == message


def test_astro_error_record():
    trace = AstroError.get_caller_trace(4)
    assert trace[-1].name == "test_astro_error_record" and len(trace) <= 4
    e = AstroError(error_value=-1, trace=trace, message="bad key")
    assert (e.error_value, e.trace, e.message) == (-1, trace, "bad key")
    with pytest.raises(AttributeError):
        e.message = "x"
    with pytest.raises(TypeError, match="no default __reduce__ due to non-trivial __cinit__"):
        pickle.dumps(e)


def test_singleton_keeps_only_a_successful_construction():
    attempts = []

    class Flaky(metaclass=Metasingleton):
        def __init__(self):
            attempts.append(self)
            if len(attempts) == 1:
                raise RuntimeError("first try fails")

    with pytest.raises(RuntimeError):
        Flaky()
    first = Flaky()
    assert first is Flaky() and len(attempts) == 2
    Flaky._deleteInstance(Flaky)
    Flaky._deleteInstance(Flaky)  # not held any more: nothing happens
    assert Flaky() is not first


def test_long_chain_of_errors_is_released():
    # Each error holds the previous one; releasing the head must not recurse
    # a million deep on the C stack (the process would crash).
    import subprocess
    code = ("from vorn.data.astro_error import AstroError\n"
            "e = None\n"
            "for i in range(1_000_000):\n"
            "    e = AstroError(e, None, 'm')\n"
            "del e\n"
            "print('released')\n")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert (run.returncode, run.stdout) == (0, "released\n"), run.stderr[-2000:]


def test_collected_error_reads_none():
    from support import tp_clear
    e = AstroError(1, None, "m")
    tp_clear(e)
    assert (e.error_value, e.trace, e.message, str(e)) == (None, None, None, "None")


def test_module_exec_on_a_foreign_module_object_is_refused():
    import ctypes
    api = ctypes.pythonapi
    api.PyModule_GetDef.restype, api.PyModule_GetDef.argtypes = ctypes.c_void_p, [ctypes.py_object]
    api.PyModule_New.restype, api.PyModule_New.argtypes = ctypes.py_object, [ctypes.c_char_p]
    api.PyModule_ExecDef.restype = ctypes.c_int
    api.PyModule_ExecDef.argtypes = [ctypes.py_object, ctypes.c_void_p]
    llh = importlib.import_module("vorn.data.llh")
    intruder = api.PyModule_New(b"intruder")
    with pytest.raises(RuntimeError) as e:
        api.PyModule_ExecDef(intruder, api.PyModule_GetDef(llh))
    assert str(e.value) == ("Module 'llh' has already been imported. "
                            "Re-initialisation is not supported.")
    assert not hasattr(intruder, "LLH")


# A module whose import fails after it made its classes: the first import
# that the module's own code starts once one of them is in its namespace
# fails (as an import error further down, Ctrl-C or a failing finder would
# make it), holding 100 references to them and the functions made so far.
# Until the import is tried again and succeeds, each class constructed and
# each function called (with None for each argument it needs) raises
# ImportError naming the module; afterwards none does.
RETRIED_IMPORT = """
import gc, importlib, importlib.abc, inspect, sys, types
name = sys.argv[1]
held, functions = [], []

def function_of_module(v):
    return (isinstance(v, types.BuiltinFunctionType) and isinstance(v.__self__, types.ModuleType)
            and v.__self__.__name__ == name)

class Failing(importlib.abc.MetaPathFinder):
    def find_spec(self, fullname, path=None, target=None):
        m = sys.modules.get(name)
        if m is not None and not held:
            made = [v for v in vars(m).values()
                    if isinstance(v, type) and v.__module__ == name]
            if made:
                held.extend(made * 100)
                functions.extend(v for v in vars(m).values() if function_of_module(v))
                raise ImportError("injected failure")
        return None

def use(v):
    needed = 0 if isinstance(v, type) else sum(
        p.default is p.empty and p.kind <= p.POSITIONAL_OR_KEYWORD
        for p in inspect.signature(v).parameters.values())
    try:
        v(*[None] * needed)
    except ImportError as e:
        return "refused" if e.name == name and name in str(e) else repr(e)
    except Exception:
        pass
    return "used"

sys.meta_path.insert(0, Failing())
try:
    importlib.import_module(name)
except ImportError:
    pass
sys.meta_path.pop(0)
if not held:
    print("no import after its classes")
    sys.exit()
made = list(dict.fromkeys(held))
dicts = [gc.get_referents(c.__dict__)[0] for c in made]
counts = [sys.getrefcount(c) - held.count(c) for c in made]
refused = {v.__name__: use(v) for v in made + functions}
module = importlib.import_module(name)
used = {v.__name__: use(v) for v in made + functions}
del held[:]
gc.collect()
kept = [getattr(module, c.__name__, None) is c and gc.get_referents(c.__dict__)[0] is d
        for c, d in zip(made, dicts)]
# (Immortal classes, from 3.12 on some, keep a count that does not move.)
drift = [sys.getrefcount(c) - n for c, n in zip(made, counts) if n < 2 ** 30]
wrong = {k: v for k, v in refused.items() if v != "refused"}
wrong.update({k: v for k, v in used.items() if v != "used"})
print("kept" if all(kept) and all(abs(d) <= 2 for d in drift) and not wrong
      else f"remade {kept} {drift} {wrong}")
"""


def test_an_import_retried_after_a_failure_keeps_the_classes_it_made():
    import concurrent.futures
    import pkgutil
    import subprocess
    import vexlib
    import vorn

    names = [m.name for pkg in (vexlib, vorn)
             for m in pkgutil.walk_packages(pkg.__path__, pkg.__name__ + ".") if not m.ispkg]

    def retry(name):
        child = subprocess.run([sys.executable, "-c", RETRIED_IMPORT, name],
                               capture_output=True, text=True, timeout=120)
        return name, child.returncode, (child.stdout + child.stderr).strip()

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        results = list(pool.map(retry, names))
    wrong = [r for r in results if r[1] != 0 or r[2] not in ("kept", "no import after its classes")]
    assert not wrong, wrong
    retried = {name for name, _, out in results if out == "kept"}
    # The services and every module that imports others after making a class.
    assert {"vorn.services._earth_model_service", "vorn.services._sighting_service",
            "vorn.astro.convert", "vorn.data.lamod.gaze_look"} <= retried, sorted(retried)


KEPT_CONVERSION = """
import importlib, importlib.abc, sys, threading
from vorn.data.llh import LLH

held = []

class Failing(importlib.abc.MetaPathFinder):
    def find_spec(self, fullname, path=None, target=None):
        m = sys.modules.get("vorn.astro.convert")
        if m is not None and hasattr(m, "Convert") and not held:
            held.extend([m._llh_to_efg, m.Convert])
            raise ImportError("injected failure")

sys.meta_path.insert(0, Failing())
try:
    import vorn.astro.convert
except ImportError:
    pass
sys.meta_path.pop(0)
llh_to_efg, Convert = held
site = LLH(30.0, 35.0, 0.5)
for call in (lambda: llh_to_efg(site), Convert):
    try:
        call()
    except ImportError as e:
        print(e)
import vorn.astro.convert
print(llh_to_efg(site).x == Convert.llh_to_efg(site).x != 0, type(Convert()).__name__)
"""


def test_a_function_kept_from_a_failed_import_works_once_the_import_succeeds():
    import subprocess
    child = subprocess.run([sys.executable, "-c", KEPT_CONVERSION], capture_output=True,
                           text=True, timeout=60)
    refusal = ("{} cannot be used: the import of vorn.astro.convert failed and has not "
               "succeeded since")
    assert child.stdout.splitlines() == [refusal.format("_llh_to_efg"), refusal.format("Convert"),
                                         "True Convert"], child.stdout + child.stderr


# Code that holds kept classes of a module whose first import failed (at the
# first import it starts once a class exists) and uses them: a Python
# subclass made before the failure, a signal handler and a collection's
# callback running in the importing thread while the import is retried, and
# a subclass whose __subclasses__ names another class's subclass.
KEPT_IN_USE = """
import gc, importlib, importlib.abc, signal, sys
name, case = sys.argv[1:3]
held, subclasses, seen, done = [], [], set(), []

class Failing(importlib.abc.MetaPathFinder):
    def find_spec(self, fullname, path=None, target=None):
        m = sys.modules.get(name)
        made = [v for v in vars(m).values() if isinstance(v, type) and v.__module__ == name] if m else []
        if made and not held:
            held.extend(made)
            subclasses.extend(type("Sub" + c.__name__, (c,), {}) for c in made)
            raise ImportError("injected failure")

def use(classes):
    for c in classes:
        try:
            c()
            seen.add("used")
        except ImportError:
            seen.add("refused")
        except Exception:
            seen.add("used")

if case == "collection during the first import":
    def callback(phase, info):
        m = sys.modules.get(name)
        if phase == "stop" and not done and m is not None:
            use([v for v in list(vars(m).values()) if isinstance(v, type) and v.__module__ == name])
    gc.callbacks.append(callback)
    gc.set_threshold(1)
    importlib.import_module(name)
    done.append(True)
    gc.callbacks.clear()
    print(sorted(seen))
    sys.exit()
sys.meta_path.insert(0, Failing())
try:
    importlib.import_module(name)
except ImportError:
    pass
sys.meta_path.pop(0)
if case == "subclass made before":
    use(subclasses)
    print(sorted(seen))
    importlib.import_module(name)
    seen.clear()
    use(subclasses)
elif case == "handler during the retry":
    signal.signal(signal.SIGALRM, lambda *_: done or use(held))
    signal.setitimer(signal.ITIMER_REAL, 0.00005, 0.00005)
    importlib.import_module(name)
    done.append(True)
    signal.setitimer(signal.ITIMER_REAL, 0)
elif case == "collection during the retry":
    gc.callbacks.append(lambda phase, info: phase == "stop" and not done and use(held))
    gc.set_threshold(1)
    importlib.import_module(name)
    done.append(True)
    gc.callbacks.clear()
else:  # a hostile __subclasses__
    first, second = held[:2]
    victim = type("Victim", (second,), {})
    hostile = type("Hostile", (first,), {"__subclasses__": staticmethod(lambda: [victim])})
    importlib.import_module(name)
    victim(), hostile()
    gc.collect()
    seen.add("used")
print(sorted(seen))
"""


@pytest.mark.parametrize("name, case, expected", [
    ("vorn.data.lamod.gaze_look", "subclass made before", "['refused']\n['used']"),
    ("vorn.services._earth_model_service", "subclass made before", "['refused']\n['used']"),
    ("vorn.astro.convert", "subclass made before", "['refused']\n['used']"),
    # (Used once the module is executed, before the import returns.)
    ("vorn.data.lamod.gaze_look", "handler during the retry", ("['refused']", "['refused', 'used']")),
    ("vorn.data.lamod.gaze_look", "collection during the retry",
     ("['refused']", "['refused', 'used']")),
    ("vorn.astro.maneuver", "hostile __subclasses__", "['used']"),
    ("vorn.data.lamod.gaze_look", "collection during the first import",
     ("['refused']", "['refused', 'used']")),
])
def test_kept_classes_in_use_while_their_module_is_not_imported(name, case, expected):
    """Refused (ImportError) for every caller until the import succeeds:
    subclasses made in Python included, and the importing thread's own
    handlers; then they construct as their classes do."""
    import subprocess
    child = subprocess.run([sys.executable, "-c", KEPT_IN_USE, name, case], capture_output=True,
                           text=True, timeout=60)
    assert child.returncode == 0, child.stdout + child.stderr
    assert child.stdout.strip() in (expected if isinstance(expected, tuple) else (expected,))


def test_reimport_costs_nothing():
    name = "vorn.data.llh"
    module = importlib.import_module(name)

    def reimport(times):
        for _ in range(times):
            del sys.modules[name]
            assert importlib.import_module(name) is module

    try:
        reimport(50)
        gc.collect()
        before = sys.getallocatedblocks()
        reimport(2000)
        gc.collect()
        assert sys.getallocatedblocks() - before < 500     # was one block per re-import
    finally:
        sys.modules[name] = module


# ---- override dispatch and native frames, on every interpreter version ----------

def test_override_lookup_follows_changes_after_its_first_answer():
    import ctypes
    from support import slot
    from vexlib.vector3 import Vector3
    magnitude = slot(Vector3, 1, ctypes.c_double, ctypes.c_int)

    class Base(Vector3):
        pass

    class Sub(Base):
        pass

    class Other(Vector3):
        def magnitude(self):
            return 6.0

    v = Sub(3.0, 4.0, 0.0)
    steps = [
        (lambda: None, 5.0),                                    # no override: the body
        (lambda: setattr(Base, "magnitude", lambda self: 1.0), 1.0),  # a base gains one
        (lambda: setattr(Sub, "magnitude", lambda self: 2.0), 2.0),
        (lambda: (delattr(Sub, "magnitude"), delattr(Base, "magnitude")), 5.0),
        (lambda: setattr(v, "magnitude", lambda: 3.0), 3.0),   # the instance shadows it
        (lambda: delattr(v, "magnitude"), 5.0),
        (lambda: setattr(v, "__dict__", {"magnitude": lambda: 4.0}), 4.0),
        (lambda: v.__dict__.clear(), 5.0),
        (lambda: setattr(Sub, "__getattribute__",
                         lambda self, n: (lambda: 7.0) if n == "magnitude"
                         else object.__getattribute__(self, n)), 7.0),
        (lambda: delattr(Sub, "__getattribute__"), 5.0),
        (lambda: setattr(Sub, "__bases__", (Other,)), 6.0),
        (lambda: setattr(v, "__class__", Base), 5.0),
    ]
    for i, (change, expected) in enumerate(steps):
        change()
        assert (i, magnitude(v, 0), magnitude(v, 1)) == (i, expected, 5.0)


def test_service_initialisation_keeps_attributes_without_a_dict(registry):
    # The interpreter calls methods of an instance whose attribute dict was
    # made more slowly: initialisation runs a slot through the override
    # lookup, which makes none for an instance holding nothing, and still
    # finds an attribute held behind one holding the class.
    import gc
    from vorn.services._earth_model_service import _EnvConstService
    calls = []

    class Plain(_EnvConstService):
        pass

    class Shadowing(_EnvConstService):
        def __init__(self):
            self.cls = Shadowing
            self._load_required_services = lambda: calls.append("instance")
            super().__init__()

    assert not [r for r in gc.get_referents(Plain()) if isinstance(r, dict)]
    Shadowing()
    assert calls == ["instance"]


def test_native_frames_end_the_tracebacks(registry):
    import ctypes
    import traceback
    from support import slot, unraisable
    from vorn.services._earth_model_service import _EnvConstService

    class Failing(_EnvConstService):
        def EnvGetGeoIdx(self):
            raise KeyError("in the override")

    qual = "vorn.services._earth_model_service._EnvConstService."
    source = "vorn/services/_earth_model_service.cpp"
    with unraisable() as seen:
        assert slot(_EnvConstService, "EnvGetGeoIdx", ctypes.c_int32, ctypes.c_int)(Failing(), 0) == 0
        assert Failing().EnvLoadFile(None) == -1
    frames = [[(f.filename, f.lineno, f.name) for f in traceback.extract_tb(u.exc_traceback)]
              for u in seen]
    assert frames[0][0] == (source, 0, qual + "EnvGetGeoIdx")
    assert frames[0][-1][2] == "EnvGetGeoIdx" and frames[0][-1][0] == __file__
    assert frames[1] == [(source, 0, qual + "EnvLoadFile"),
                         ("vorn/runtime/text.hpp", 0, "vorn.data._common.to_ascii")]
