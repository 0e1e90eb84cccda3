"""The root-library binding: loading, resolving, freeing, overrides, pickling."""
import ctypes
import os
import pickle
import subprocess
import sys

import pytest

import support
import vorn.standin
from vorn.wrappers.root_library_wrapper import DllMainWrapper

NAMES = [name for name, _, _ in support.exports("DllMain")]
FIRST_FP = support.HEAD + 2 * support.PTR
LIB = support.HEAD + support.PTR


def pointers(w):
    return [support.field(w, FIRST_FP + k * support.PTR, ctypes.c_void_p).value for k in range(len(NAMES))]


def lib_of(w):
    return support.field(w, LIB, ctypes.py_object).value


@pytest.fixture
def in_standin_folder():
    cwd = os.getcwd()
    os.chdir(vorn.standin.FOLDER)
    yield
    os.chdir(cwd)


@pytest.mark.parametrize("args, kwargs", [((), {}), ((1,), {"x": 2})])
def test_construction_ignores_arguments(args, kwargs):
    w = DllMainWrapper(*args, **kwargs)
    assert lib_of(w) is None
    assert pointers(w) == [None] * len(NAMES)
    assert not [a for a in vars(DllMainWrapper) if not a.startswith("__") and a not in
                ("initialize", "deinitialize", "_initialize_function_pointers")]


def test_initialize_deinitialize_initialize(in_standin_folder):
    w = DllMainWrapper()
    assert w.initialize() is None
    first = pointers(w)
    assert all(first)
    lib = lib_of(w)
    assert isinstance(lib, ctypes.CDLL) and lib._name == os.path.join(vorn.standin.FOLDER, "DllMain.dll")
    # The stored address is the export's own.
    assert first[0] == ctypes.cast(ctypes.CDLL(lib._name).DllMainInit, ctypes.c_void_p).value

    assert w.deinitialize() is None
    assert pointers(w) == [None] * len(NAMES), "a freed library's addresses must not stay callable"
    assert lib_of(w) is lib
    assert w.deinitialize() is None  # already freed: nothing to do
    with pytest.raises(AttributeError):
        w._initialize_function_pointers()  # would resolve against a freed library

    assert w.initialize() is None
    assert all(pointers(w))
    slot = support.slot(DllMainWrapper, "DllMainInit", ctypes.c_int64)
    assert slot(w) == support.standin("DllMain").Standin_RootHandle()
    w.deinitialize()


def test_deinitialize_and_resolve_before_initialize():
    w = DllMainWrapper()
    with pytest.raises(AttributeError):
        w.deinitialize()
    with pytest.raises(AttributeError):
        w._initialize_function_pointers()


def test_loader_error_from_a_folder_without_the_library(tmp_path):
    # A fresh process: once a library is loaded, the loader finds it by name.
    code = """
import ctypes, support
from vorn.wrappers.root_library_wrapper import DllMainWrapper
w = DllMainWrapper()
try:
    w.initialize()
except OSError as e:
    print("OSError", "DllMain.dll" in str(e))
lib = support.field(w, support.HEAD + support.PTR, ctypes.py_object).value
n = len(support.exports("DllMain"))
ptrs = [support.field(w, support.HEAD + (2 + k) * support.PTR, ctypes.c_void_p).value for k in range(n)]
print(lib, ptrs == [None] * n)
"""
    out = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.path.dirname(__file__)), check=True)
    assert out.stdout.split() == ["OSError", "True", "None", "True"]


def test_missing_export_sets_the_pointers_before_it(tmp_path, monkeypatch):
    support.build_standin_without("DllMain", "GetLastErrMsg", tmp_path)
    monkeypatch.chdir(tmp_path)
    w = DllMainWrapper()
    with pytest.raises(AttributeError, match="GetLastErrMsg"):
        w.initialize()
    got, missing = pointers(w), NAMES.index("GetLastErrMsg")
    assert all(got[:missing]) and got[missing:] == [None] * (len(NAMES) - missing)
    assert lib_of(w)._name == str(tmp_path / "DllMain.dll")
    w.deinitialize()


def test_missing_first_export_leaves_nothing_loaded(tmp_path, monkeypatch):
    path = support.build_standin_without("DllMain", "DllMainInit", tmp_path)
    monkeypatch.chdir(tmp_path)
    w = DllMainWrapper()
    with pytest.raises(AttributeError, match="DllMainInit"):
        w.initialize()
    # Nothing was resolved, so nothing could call it: the load is released at
    # once rather than kept where no deinitialize would release it.
    assert pointers(w) == [None] * len(NAMES) and lib_of(w)._name == str(path)
    with open("/proc/self/maps") as maps:
        assert str(path) not in maps.read()
    assert w.deinitialize() is None


def test_pickling_names_every_pointer_field():
    message = ("self.fp_CloseLogFile,self.fp_DllMainGetInfo,self.fp_DllMainInit,self.fp_GetLastErrMsg,"
               "self.fp_GetLastInfoMsg,self.fp_LogMessage,self.fp_OpenLogFile cannot be converted to a "
               "Python object for pickling")
    for w in (DllMainWrapper(),):
        for attempt in (lambda: pickle.dumps(w), w.__reduce__, lambda: w.__setstate__(None)):
            with pytest.raises(TypeError) as e:
                attempt()
            assert str(e.value) == message


class Recording(DllMainWrapper):
    def __init__(self):
        self.calls = []

    def initialize(self):
        self.calls.append("initialize")
        return super().initialize()

    def deinitialize(self):
        self.calls.append("deinitialize")
        return super().deinitialize()

    def _initialize_function_pointers(self):
        self.calls.append("resolve")
        return super()._initialize_function_pointers()


SLOTS = [(0, "initialize"), (1, "deinitialize"), (2, "_initialize_function_pointers")]


def test_overrides_run_from_the_table_and_not_from_the_class(in_standin_folder):
    w = Recording()
    # Through the table with flag 0: the override runs, and initialize's own
    # call of slot 2 reaches the overriding resolver.
    support.slot(DllMainWrapper, 0, ctypes.py_object, ctypes.c_int)(w, 0)
    assert w.calls == ["initialize", "resolve"]
    support.slot(DllMainWrapper, 1, ctypes.py_object, ctypes.c_int)(w, 0)
    assert w.calls[-1] == "deinitialize"
    # The class's own method from Python runs the body only.
    w.calls.clear()
    DllMainWrapper.initialize(w)
    assert w.calls == ["resolve"]
    DllMainWrapper.deinitialize(w)
    # Flag 1 skips the override.
    w.calls.clear()
    support.slot(DllMainWrapper, 0, ctypes.py_object, ctypes.c_int)(w, 1)
    assert w.calls == ["resolve"]
    w.deinitialize()


@pytest.mark.parametrize("n, name", SLOTS)
def test_override_exception_reaches_the_table_caller(n, name):
    class Failing(DllMainWrapper):
        pass

    def boom(self):
        raise ValueError(name)

    setattr(Failing, name, boom)
    with pytest.raises(ValueError, match=name):
        support.slot(DllMainWrapper, n, ctypes.py_object, ctypes.c_int)(Failing(), 0)


def test_root_service_class_is_made_as_every_facade_is():
    from vorn.metasingleton import Metasingleton
    from vorn.services import root_library_service as module
    from vorn.services._root_library_service import _DllMainService

    cls = module.DllMainService
    assert type(cls) is Metasingleton and cls.__bases__ == (_DllMainService,)
    own = [k for k in vars(cls) if k not in ("__doc__", "__dict__", "__weakref__")]
    assert own == ["__module__", "__metaclass__", "deinitialize"]
    assert cls.deinitialize.__qualname__ == "DllMainService.deinitialize"
    assert cls.__metaclass__ is Metasingleton and module.Metasingleton is Metasingleton
    assert "_DllMainService" not in vars(module) and "DllMainWrapper" not in vars(module)
