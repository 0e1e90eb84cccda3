"""Element sets: the base with its time and element array, the Keplerian
companion, and the mean Keplerian set with its checksum pickling."""
import ctypes
import pickle

import pytest

from support import HEAD, PTR, pickle_checksum, slot, table_address
from vorn.data.elements import averaged_conic_elements, keplarian_elements, orbit_parameters
from vorn.data.elements.averaged_conic_elements import MeanKeplarianElements
from vorn.data.elements.keplarian_elements import KeplarianElements
from vorn.data.elements.orbit_parameters import _AstroElements

unpickle = averaged_conic_elements.__pyx_unpickle_MeanKeplarianElements
NAMES = ["a", "ecc", "inc", "ma", "raan", "aop"]
MEMBERS = "_elements, _time"
CHECKSUM = pickle_checksum(MEMBERS)
CLASSES = [_AstroElements, KeplarianElements, MeanKeplarianElements]


def elements(obj):
    address = slot(type(obj), 0, ctypes.c_void_p)(obj)
    assert address == id(obj) + HEAD + PTR + 8
    return (ctypes.c_double * 6).from_address(address)


@pytest.mark.parametrize("cls", CLASSES, ids=[c.__name__ for c in CLASSES])
def test_layout_time_and_data_ptr(cls):
    assert cls.__basicsize__ == HEAD + PTR + 7 * 8 and table_address(cls)
    assert cls().time == 0.0 and cls(25000.5).time == 25000.5 and cls(time=25000.5).time == 25000.5
    e = cls(1)
    e.time = 2
    assert e.time == 2.0 and list(elements(e)) == [0.0] * 6
    for args, kwargs, message in [
        (("x",), {}, "must be real number"),
        ((1, 2), {}, r"^__cinit__\(\) takes at most 1 positional argument \(2 given\)$"),
        ((), {"t": 1}, r"^__cinit__\(\) got an unexpected keyword argument 't'$"),
        ((1,), {"time": 1}, r"^__cinit__\(\) got multiple values for keyword argument 'time'$"),
    ]:
        with pytest.raises(TypeError, match=message):
            cls(*args, **kwargs)
    with pytest.raises(NotImplementedError, match="^__del__$"):
        del e.time


def test_modules_and_docs():
    for m in (orbit_parameters, keplarian_elements, averaged_conic_elements):
        assert m.__test__ == {}
    assert _AstroElements.__doc__.startswith("A base class for different element sets.")
    assert MeanKeplarianElements.__doc__.startswith("Mean Keplarian Orbital Elements")
    assert MeanKeplarianElements.inc.__doc__ == "inclination  (inc) in degrees"
    assert MeanKeplarianElements.__mro__[1:3] == (KeplarianElements, _AstroElements)


def test_mean_elements_name_the_array():
    m = MeanKeplarianElements(time=3.5)
    assert m.time == 3.5 and [getattr(m, n) for n in NAMES] == [0.0] * 6
    m.a = 7000
    assert list(elements(m)) == [7000.0, 0, 0, 0, 0, 0]
    elements(m)[:] = [1, 2, 3, 4, 5, 6]
    assert [getattr(m, n) for n in NAMES] == [1, 2, 3, 4, 5, 6]
    with pytest.raises(TypeError):
        m.ecc = "x"
    assert m.ecc == 2.0


@pytest.mark.parametrize("cls", [_AstroElements, KeplarianElements])
def test_bases_refuse_pickling(cls):
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(cls())


def test_pickle_round_trip_with_checksum():
    m = MeanKeplarianElements(27000.123456789)
    elements(m)[:] = [7000.5, 0.001, 51.6, 1 / 3, 2 / 3, 359.9]
    fn, (cls, checksum, state) = m.__reduce__()
    assert (fn, cls, checksum) == (unpickle, MeanKeplarianElements, CHECKSUM)
    assert state == ([7000.5, 0.001, 51.6, 1 / 3, 2 / 3, 359.9], 27000.123456789)
    assert type(state) is tuple and type(state[0]) is list
    back = pickle.loads(pickle.dumps(m))
    assert type(back) is MeanKeplarianElements
    assert back.time == m.time and list(elements(back)) == list(elements(m))


class Sub(MeanKeplarianElements):
    pass


def test_subclass_pickles_its_dict():
    s = Sub(2.0)
    s.ma = 5
    s.note = "kept"
    fn, (cls, checksum, none), state = s.__reduce__()
    assert (cls, checksum, none) == (Sub, CHECKSUM, None) and state[2] == {"note": "kept"}
    back = pickle.loads(pickle.dumps(s))
    assert (type(back), back.note, back.ma, back.time) == (Sub, "kept", 5.0, 2.0)


@pytest.mark.parametrize("state, error, message", [
    (([1, 2, 3, 4, 5], 1.0), IndexError,
     "^not enough values found during array assignment, expected 6, got 5$"),
    (([1, 2, 3, 4, 5, 6, 7], 1.0), IndexError,
     "^too many values found during array assignment, expected 6$"),
    ((iter([1, 2, 3, 4, 5, 6, 7]), 1.0), IndexError,
     "^too many values found during array assignment, expected 6$"),
    (([1, 2, 3, 4, 5, "x"], 1.0), TypeError, "must be real number"),
    ([[1] * 6, 1.0], TypeError, "^Expected tuple, got list$"),
    (None, TypeError, "^'NoneType' object is not subscriptable$"),
    (([1] * 6,), IndexError, "tuple index out of range"),
])
def test_setstate_errors_change_nothing(state, error, message):
    m = MeanKeplarianElements(9.0)
    with pytest.raises(error, match=message):
        m.__setstate__(state)
    # Only a missing time leaves the converted elements applied.
    assert list(elements(m)) == [float(state == ([1] * 6,))] * 6 and m.time == 9.0


def test_setstate_iterates_items_without_length():
    m = MeanKeplarianElements()
    m.__setstate__(((x for x in range(6)), 4))
    assert [getattr(m, n) for n in NAMES] == [0, 1, 2, 3, 4, 5] and m.time == 4.0


@pytest.mark.parametrize("args, error, message", [
    ((MeanKeplarianElements, 1, None), pickle.PickleError,
     rf"^Incompatible checksums \(1 vs {CHECKSUM:#x} = \({MEMBERS}\)\)$"),
    ((MeanKeplarianElements, 2**31, None), OverflowError, "int32"),
    ((MeanKeplarianElements, CHECKSUM), TypeError,
     r"^__pyx_unpickle_MeanKeplarianElements\(\) takes exactly 3 positional arguments \(2 given\)$"),
    ((MeanKeplarianElements, CHECKSUM, [[0] * 6, 0]), TypeError, "^Expected tuple, got list$"),
    ((MeanKeplarianElements, CHECKSUM, ([0] * 5, 0)), IndexError, "not enough values"),
])
def test_reconstruction_errors(args, error, message):
    with pytest.raises(error, match=message):
        unpickle(*args)


def test_reconstruction_without_state_and_by_keyword():
    m = unpickle(__pyx_type=Sub, __pyx_checksum=CHECKSUM, __pyx_state=None)
    assert type(m) is Sub and m.time == 0.0
