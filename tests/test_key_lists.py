"""Key lists (a native-filled buffer and the key objects built from it) and
the fixed observation-key arrays with their pickled form."""
import copy
import ctypes
import inspect
import pickle

import pytest

import support
import vorn.data.keys.sighting_tag_array as arrays
from vorn.data.keys.craft_tag import SatKey
from vorn.data.keys.craft_tag_list import SatKeyList
from vorn.data.keys.sen_key import SenKey
from vorn.data.keys.sighting_tag import ObsKey
from vorn.data.keys.sighting_tag_array import ThreeObsKeyArray, TwoObsKeyArray
from vorn.data.keys.sighting_tag_list import ObsKeyList
from vorn.data.keys.station_tag_list import SenKeyList
from vorn.services.root_library_service import DllMainService

# (list class, element type, key class, property)
LISTS = [(ObsKeyList, ctypes.c_int64, ObsKey, "sighting_tags"),
         (SatKeyList, ctypes.c_int64, SatKey, "craft_tags"),
         (SenKeyList, ctypes.c_int32, SenKey, "sen_keys")]


def to_ptr(lst):
    return support.slot(type(lst), 0, ctypes.c_void_p)(lst)


def build(lst):
    return support.slot(type(lst), 1, ctypes.py_object)(lst)


def buffer(lst, elem, n):
    return (elem * n).from_address(to_ptr(lst))


# ---- construction ----------------------------------------------------------

@pytest.mark.parametrize("args, kwargs, exc, message", [
    ((), {}, TypeError, "__cinit__() takes exactly 1 positional argument (0 given)"),
    ((1, 2), {}, TypeError, "__cinit__() takes exactly 1 positional argument (2 given)"),
    ((), {"n": 2}, TypeError, "__cinit__() takes exactly 1 positional argument (0 given)"),
    ((2,), {"size": 2}, TypeError, "__cinit__() got multiple values for keyword argument 'size'"),
    ((), {"size": 2, "n": 1}, TypeError, "__cinit__() got an unexpected keyword argument 'n'"),
    (("3",), {}, TypeError, "an integer is required"),
    ((2 ** 31,), {}, OverflowError, None),
    ((-1,), {}, ValueError, "Invalid shape in axis 0: -1."),
])
@pytest.mark.parametrize("cls", [row[0] for row in LISTS])
def test_construction_errors(cls, args, kwargs, exc, message):
    with pytest.raises(exc) as e:
        cls(*args, **kwargs)
    if message:
        assert str(e.value) == message


@pytest.mark.parametrize("cls, elem, key_cls, prop", LISTS)
def test_signature_and_table_description(cls, elem, key_cls, prop):
    assert str(inspect.signature(cls)) == "(size)"
    assert support.slots(cls) == [("to_ptr", "raw", (), False),
                                  (f"_build_{prop}", "obj", (), False)]


@pytest.mark.parametrize("cls, elem, key_cls, prop", LISTS)
def test_new_buffer_is_zero_filled(cls, elem, key_cls, prop):
    for lst in (cls(3), cls(size=3), cls(3.9)):
        assert list(buffer(lst, elem, 3)) == [0, 0, 0]
        assert getattr(lst, prop) == []
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(cls(1))


@pytest.mark.parametrize("cls, elem, key_cls, prop", LISTS)
def test_empty_list_has_no_buffer(cls, elem, key_cls, prop):
    lst = cls(0)
    with support.unraisable() as seen:
        assert to_ptr(lst) is None
    [report] = seen
    assert report.exc_type is AttributeError
    assert str(report.exc_value) == "Memoryview is not initialized"
    assert report.object == f"{cls.__module__}.{cls.__name__}.to_ptr"
    with pytest.raises(AttributeError, match="^Memoryview is not initialized$"):
        build(lst)
    assert getattr(lst, prop) == []


# ---- building ----------------------------------------------------------------

@pytest.mark.parametrize("cls, elem, key_cls, prop", LISTS)
def test_build_appends_key_objects(cls, elem, key_cls, prop):
    lst = cls(3)
    buf = buffer(lst, elem, 3)
    buf[:] = [5, 6, 7]
    build(lst)
    tags = getattr(lst, prop)
    assert tags is getattr(lst, prop)
    assert [(type(k), k.key, k.is_loaded, k.errors) for k in tags] == [(key_cls, v, True, []) for v in (5, 6, 7)]
    buf[:] = [8, 9, 10]
    assert [k.key for k in tags] == [5, 6, 7]  # keys hold copies
    build(lst)
    assert [k.key for k in tags] == [5, 6, 7, 8, 9, 10]
    assert len({id(k) for k in tags}) == 6
    with pytest.raises(AttributeError):
        setattr(lst, prop, [])


def test_build_records_rejected_keys(registry):
    DllMainService()
    support.standin("DllMain").Standin_SetLastErrMsg(b"no such observation")
    lst = ObsKeyList(3)
    buffer(lst, ctypes.c_int64, 3)[:] = [0, 4, -2]
    build(lst)
    assert [(k.key, k.is_loaded, k.has_errors) for k in lst.sighting_tags] == [
        (0, False, True), (4, True, False), (-2, False, True)]
    assert [(e.error_value, e.message) for e in lst.sighting_tags[2].errors] == [(-2, "no such observation")]


def test_build_stops_at_a_failure():
    # Without the root-library service the second key cannot record its error.
    lst = SatKeyList(3)
    buffer(lst, ctypes.c_int64, 3)[:] = [5, 0, 6]
    with pytest.raises(Exception, match="^Services is not initialized"):
        build(lst)
    assert [k.key for k in lst.craft_tags] == [5]


def test_buffer_outlives_the_collector_clearing_the_list():
    lst = ObsKeyList(4)
    address = to_ptr(lst)
    support.tp_clear(lst)
    assert lst.sighting_tags is None
    assert to_ptr(lst) == address
    buffer(lst, ctypes.c_int64, 4)[:] = [1, 2, 3, 4]
    assert list(buffer(lst, ctypes.c_int64, 4)) == [1, 2, 3, 4]
    with pytest.raises(AttributeError, match="^'NoneType' object has no attribute 'append'$"):
        build(lst)


# ---- fixed arrays ------------------------------------------------------------

ARRAYS = [(TwoObsKeyArray, 2), (ThreeObsKeyArray, 3)]
NAMES = ["observation1", "observation2", "observation3"]


@pytest.mark.parametrize("cls, n", ARRAYS)
def test_array_elements_live_at_data_ptr(cls, n):
    assert support.slots(cls) == [("data_ptr", "raw", (), False)]
    a = cls(5, x=1)
    assert [getattr(a, p) for p in NAMES[:n]] == [0] * n
    data = (ctypes.c_int64 * n).from_address(support.slot(cls, 0, ctypes.c_void_p)(a))
    data[:] = range(10, 10 + n)
    assert [getattr(a, p) for p in NAMES[:n]] == list(range(10, 10 + n))
    setattr(a, NAMES[n - 1], -1)
    assert data[n - 1] == -1


@pytest.mark.parametrize("value, exc, stored", [
    (-1, None, -1), (2 ** 63 - 1, None, 2 ** 63 - 1), (2.9, None, 2),
    (2 ** 63, OverflowError, 4), ("7", TypeError, 4), (None, TypeError, 4),
])
def test_array_setter(value, exc, stored):
    a = TwoObsKeyArray()
    a.observation2 = 4
    if exc:
        with pytest.raises(exc):
            a.observation2 = value
    else:
        a.observation2 = value
    assert (a.observation1, a.observation2) == (0, stored)
    with pytest.raises(NotImplementedError, match="^__del__$"):
        del a.observation1


class TwoWithDict(TwoObsKeyArray):
    pass


class ThreeWithDict(ThreeObsKeyArray):
    pass


@pytest.mark.parametrize("cls, n", ARRAYS + [(TwoWithDict, 2), (ThreeWithDict, 3)])
def test_arrays_pickle(cls, n):
    a = cls()
    for i, p in enumerate(NAMES[:n]):
        setattr(a, p, (-1) ** i * (2 ** 62 + i))
    if hasattr(a, "__dict__"):
        a.label = "pair"
    for b in (pickle.loads(pickle.dumps(a)), copy.copy(a)):
        assert type(b) is cls and b is not a
        assert [getattr(b, p) for p in NAMES[:n]] == [getattr(a, p) for p in NAMES[:n]]
        assert getattr(b, "__dict__", None) == getattr(a, "__dict__", None)


# The arrays keep the checksum of their member's earlier name.
CHECKSUM = support.pickle_checksum("_obs_key_array")


def test_reduced_forms():
    a = ThreeObsKeyArray()
    a.observation2 = 7
    fn = arrays.__pyx_unpickle_ThreeObsKeyArray
    assert a.__reduce__() == (fn, (ThreeObsKeyArray, CHECKSUM, ([0, 7, 0],)))
    b = TwoWithDict()
    b.x = 1
    assert b.__reduce__() == (arrays.__pyx_unpickle_TwoObsKeyArray, (TwoWithDict, CHECKSUM, None),
                              ([0, 0], {"x": 1}))


UNPICKLE_ERRORS = [
    ((TwoObsKeyArray, 1, None), {}, pickle.PickleError,
     f"Incompatible checksums (1 vs {CHECKSUM:#x} = (_sighting_tag_array))"),
    ((TwoObsKeyArray, CHECKSUM), {}, TypeError,
     "__pyx_unpickle_TwoObsKeyArray() takes exactly 3 positional arguments (2 given)"),
    ((TwoObsKeyArray, CHECKSUM, None, 1), {}, TypeError,
     "__pyx_unpickle_TwoObsKeyArray() takes exactly 3 positional arguments (4 given)"),
    ((TwoObsKeyArray,), {"__pyx_state": None, "x": 1}, TypeError,
     "__pyx_unpickle_TwoObsKeyArray() takes exactly 3 positional arguments (1 given)"),
    ((TwoObsKeyArray, "1", None), {}, TypeError, "an integer is required"),
    ((TwoObsKeyArray, 2 ** 31, None), {}, OverflowError, None),
    ((TwoObsKeyArray, CHECKSUM, [[1, 2]]), {}, TypeError, "Expected tuple, got list"),
    ((TwoObsKeyArray, CHECKSUM, ([1, 2, 3],)), {}, IndexError,
     "too many values found during array assignment, expected 2"),
    ((ThreeObsKeyArray, CHECKSUM, None), {}, TypeError, None),  # not a TwoObsKeyArray subtype
    ((int, CHECKSUM, None), {}, TypeError, None),
]


@pytest.mark.parametrize("args, kwargs, exc, message", UNPICKLE_ERRORS)
def test_reconstruction_errors(args, kwargs, exc, message):
    with pytest.raises(exc) as e:
        arrays.__pyx_unpickle_TwoObsKeyArray(*args, **kwargs)
    if message:
        assert str(e.value) == message


def test_reconstruction_by_keyword_and_without_state():
    a = arrays.__pyx_unpickle_TwoObsKeyArray(__pyx_type=TwoWithDict, __pyx_checksum=CHECKSUM,
                                             __pyx_state=None)
    assert type(a) is TwoWithDict and (a.observation1, a.observation2) == (0, 0)
    b = arrays.__pyx_unpickle_ThreeObsKeyArray(ThreeObsKeyArray, CHECKSUM, ((4, 5, 6), {"x": 1}))
    assert (b.observation1, b.observation2, b.observation3) == (4, 5, 6)


SETSTATE_ERRORS = [
    (([1, 2, 3],), IndexError, "too many values found during array assignment, expected 2"),
    (([1],), IndexError, "not enough values found during array assignment, expected 2, got 1"),
    ((iter([1]),), IndexError, "not enough values found during array assignment, expected 2, got 1"),
    ((iter([1, 2, 3]),), IndexError, "too many values found during array assignment, expected 2"),
    (([1, "x"],), TypeError, "an integer is required"),
    (([1, 2 ** 63],), OverflowError, None),
    ((5,), TypeError, "'int' object is not iterable"),
    ((), IndexError, "tuple index out of range"),
    (None, TypeError, "'NoneType' object is not subscriptable"),
    ([[1, 2]], TypeError, "Expected tuple, got list"),
]


@pytest.mark.parametrize("state, exc, message", SETSTATE_ERRORS)
def test_setstate_errors_leave_elements(state, exc, message):
    a = TwoObsKeyArray()
    a.observation1, a.observation2 = 8, 9
    with pytest.raises(exc) as e:
        a.__setstate__(state)
    if message:
        assert str(e.value) == message
    assert (a.observation1, a.observation2) == (8, 9)


def test_setstate_applies_elements_and_dict():
    a = TwoWithDict()
    assert a.__setstate__(((3, 4), {"x": 1})) is None
    assert (a.observation1, a.observation2, a.x) == (3, 4, 1)
    b = TwoObsKeyArray()  # no __dict__: the extra item is ignored
    b.__setstate__((iter([5, 6]), {"x": 1}))
    assert (b.observation1, b.observation2) == (5, 6)
