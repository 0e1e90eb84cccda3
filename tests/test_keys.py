"""Key objects: flags and error list, add_error through the root-library
service, set_key_and_verify, and overrides reached through the method table."""
import ctypes
import gc
import importlib
import pickle
import sys

import pytest

import support
from vorn.data.astro_error import AstroError
from vorn.data.keys.craft_tag import SatKey
from vorn.data.keys.root_tag import _AstroKey
from vorn.data.keys.sen_key import SenKey
from vorn.data.keys.sighting_tag import ObsKey
from vorn.data.keys.station_craft_tag import SenSatKey
from vorn.services.root_library_service import DllMainService

KEYS = [_AstroKey, ObsKey, SatKey, SenSatKey, SenKey]
# Classes with set_key_and_verify, and the native width of their key.
VERIFYING = [(ObsKey, ctypes.c_int64), (SatKey, ctypes.c_int64), (SenSatKey, ctypes.c_int64),
             (SenKey, ctypes.c_int32)]


MODULES = ["root_tag", "sighting_tag", "craft_tag", "station_craft_tag", "sen_key",
           "sighting_tag_list", "craft_tag_list", "station_tag_list", "sighting_tag_array"]


def test_modules_carry_an_empty_test_dict():
    for name in MODULES:
        assert importlib.import_module("vorn.data.keys." + name).__test__ == {}


def add_error_slot(cls=_AstroKey):
    return support.slot(cls, 0, ctypes.py_object, ctypes.py_object, ctypes.c_int)


def verify_slot(cls, width):
    return support.slot(cls, 1, ctypes.py_object, width, ctypes.c_int)


@pytest.fixture
def root(registry):
    """The root-library service up, with a known last error message."""
    DllMainService()
    support.standin("DllMain").Standin_SetLastErrMsg(b"key not found")
    return DllMainService()


@pytest.mark.parametrize("cls", KEYS)
def test_fresh_key_ignores_arguments(cls):
    a, b = cls(), cls(1, name=2)
    for k in (a, b):
        assert (k.key, k.has_errors, k.is_loaded, k.errors) == (-1, False, False, [])
    assert a.errors is a.errors and a.errors is not b.errors
    with pytest.raises(AttributeError):
        a.key = 5
    with pytest.raises(AttributeError):
        a.errors = []
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(a)


@pytest.mark.parametrize("value, stored", [(0, False), (None, False), ([], False), ("x", True), (2, True)])
def test_flags_store_truth_values(value, stored):
    k = SatKey()
    k.has_errors = k.is_loaded = k.is_initialized = value
    assert k.has_errors is k.is_loaded is k.is_initialized is stored


def test_flags_refuse_delete():
    k = SatKey()
    for name in ("has_errors", "is_loaded", "is_initialized"):
        with pytest.raises(NotImplementedError, match="^__del__$"):
            delattr(k, name)


def test_add_error_records_through_the_root_library(root):
    k = ObsKey()
    k.add_error(-5)
    support.standin("DllMain").Standin_SetLastErrMsg(b"second failure")
    k.errors.append("outside")
    k.add_error("card")
    assert k.has_errors and not k.is_loaded
    first, outside, second = k.errors
    assert isinstance(first, AstroError) and outside == "outside"
    assert (first.error_value, first.message) == (-5, "key not found")
    assert (second.error_value, second.message) == ("card", "second failure")
    # The trace ends at the Python caller of add_error.
    assert first.trace[-1].name == "test_add_error_records_through_the_root_library"
    assert len(first.trace) <= 4


def test_add_error_failure_propagates_after_marking():
    # No registry: constructing the root-library service fails.
    k = ObsKey()
    with pytest.raises(Exception, match="^Services is not initialized"):
        k.add_error(-5)
    assert k.has_errors and k.errors == []
    with pytest.raises(Exception, match="^Services is not initialized"):
        add_error_slot(ObsKey)(k, -5, 0)


def test_add_error_after_the_collector_cleared_the_key(root):
    k = ObsKey()
    support.tp_clear(k)
    assert k.errors is None
    with pytest.raises(AttributeError, match="^'NoneType' object has no attribute 'append'$"):
        k.add_error(1)


def test_add_error_uses_the_module_globals(root, monkeypatch):
    import vorn.data.keys.root_tag as root_tag
    monkeypatch.delattr(root_tag, "AstroError")
    with pytest.raises(NameError, match="^name 'AstroError' is not defined$"):
        ObsKey().add_error(1)


@pytest.mark.parametrize("cls, width", VERIFYING)
def test_set_key_and_verify(root, cls, width):
    k = cls()
    k.set_key_and_verify(1)
    assert (k.key, k.is_loaded, k.has_errors, k.errors) == (1, True, False, [])
    for bad in (0, -1):
        k.set_key_and_verify(bad)
        assert (k.key, k.is_loaded, k.has_errors) == (bad, True, True)
        assert (k.errors[-1].error_value, k.errors[-1].message) == (bad, "key not found")
    assert len(k.errors) == 2
    fresh = cls()
    verify_slot(cls, width)(fresh, 0, 0)
    assert (fresh.key, fresh.is_loaded, [e.error_value for e in fresh.errors]) == (0, False, [0])


@pytest.mark.parametrize("cls, width", VERIFYING)
def test_set_key_and_verify_range(cls, width):
    bits = 8 * ctypes.sizeof(width)
    top, bottom = 2 ** (bits - 1) - 1, -2 ** (bits - 1)
    k = cls()
    k.set_key_and_verify(top)
    k.set_key_and_verify(2.9)
    assert k.key == 2
    k.set_key_and_verify(top)
    for beyond in (top + 1, bottom - 1):
        with pytest.raises(OverflowError):
            k.set_key_and_verify(beyond)
    with pytest.raises(TypeError, match="^an integer is required$"):
        k.set_key_and_verify("7")
    assert k.key == top and k.errors == []
    with pytest.raises(Exception, match="^Services is not initialized"):
        k.set_key_and_verify(bottom)
    assert k.key == bottom  # stored before add_error ran


def test_subclass_tables_extend_the_base():
    base = support.slot_address(_AstroKey, 0)
    add_error = ("add_error", "obj", ("obj",), True)
    assert support.slots(_AstroKey) == [add_error]
    for cls, ctype in VERIFYING:
        assert support.slot_address(cls, 0) == base
        width = 8 * ctypes.sizeof(ctype)
        own = (("key_ptr", "raw", (), False),) if cls is SatKey else ()
        assert support.slots(cls) == \
            [add_error, ("set_key_and_verify", "obj", (f"i{width}",), True), *own]


class Recording(ObsKey):
    def __init__(self):
        self.log = []

    def add_error(self, error_value):
        self.log.append(("add_error", error_value))
        return super().add_error(error_value)

    def set_key_and_verify(self, key):
        self.log.append(("set_key_and_verify", key))
        return super().set_key_and_verify(key)


def test_overrides_run_from_the_table(root):
    k = Recording()
    verify_slot(ObsKey, ctypes.c_int64)(k, -3, 0)
    # The override ran once, its super() ran the body, which called add_error
    # through slot 0 and so reached the override again.
    assert k.log == [("set_key_and_verify", -3), ("add_error", -3)]
    assert [e.error_value for e in k.errors] == [-3]
    k.log.clear()
    add_error_slot()(k, "raw", 0)
    assert k.log == [("add_error", "raw")] and len(k.errors) == 2


def test_flag_1_skips_the_override(root):
    k = Recording()
    verify_slot(ObsKey, ctypes.c_int64)(k, 9, 1)
    add_error_slot()(k, "direct", 1)
    assert k.log == [] and k.key == 9 and k.errors[-1].error_value == "direct"


def test_override_result_and_exception_pass_through_the_slot():
    class Failing(SatKey):
        def add_error(self, error_value):
            raise LookupError(error_value)

        def set_key_and_verify(self, key):
            return key * 2

    k = Failing()
    assert verify_slot(SatKey, ctypes.c_int64)(k, 21, 0) == 42
    assert k.key == -1
    with pytest.raises(LookupError):
        add_error_slot()(k, 1, 0)
    with pytest.raises(LookupError):
        SatKey.set_key_and_verify(k, 0)
    assert k.key == 0 and not k.has_errors


def test_key_ptr_addresses_the_key():
    k = SatKey()
    key_ptr = support.slot(SatKey, 2, ctypes.c_void_p)
    ctypes.c_int64.from_address(key_ptr(k)).value = 123456789012
    assert k.key == 123456789012 and not k.is_loaded


def test_add_error_keeps_no_reference_to_its_names(root):
    names = [sys.intern(n) for n in ("AstroError", "DllMainService", "get_caller_trace",
                                     "GetLastErrMsg", "add_error")]
    k = ObsKey()
    k.add_error(1)
    gc.collect()
    before = [sys.getrefcount(n) for n in names]
    for _ in range(50):
        k.add_error(1)
        add_error_slot()(k, 1, 0)
    # A leak shows as 100 more references per name (a cache may take one).
    assert all(a < b + 10 for a, b in zip([sys.getrefcount(n) for n in names], before))
