"""Rules every module follows: import once per process and interpreter,
argument messages, the singleton metaclass and the error record."""
import gc
import importlib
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


def test_second_interpreter_is_refused():
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        with pytest.raises(interpreters.RunFailedError,
                           match="ImportError.*: Interpreter change detected - this module can only be "
                                 "loaded into one interpreter per process."):
            interpreters.run_string(interp, "import vorn.metasingleton")
    finally:
        interpreters.destroy(interp)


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


def test_argument_lists_of_any_length():
    from vorn._runtime_test import forty
    assert forty() == [None] * 40
    got = forty(*range(33), a39="last", a35=35)
    assert got[:33] == list(range(33)) and (got[35], got[39], got[38]) == (35, "last", None)
    with pytest.raises(TypeError, match=r"^forty\(\) takes at most 40 positional arguments \(41 given\)$"):
        forty(*range(41))
    with pytest.raises(TypeError, match="^forty\\(\\) got an unexpected keyword argument 'a40'$"):
        forty(a40=1)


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
