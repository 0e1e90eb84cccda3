"""Satellite state records by frame, and the default vectors they share."""
import ctypes
import gc
import pickle

import pytest

from support import HEAD, field
from vexlib.vector3 import Vector3
from vorn.data.elements import orbit_snapshot
from vorn.data.elements.orbit_snapshot import ECI_J2K, ECR, EFG, ECI_Date, _AstroState

STATES = [_AstroState, ECI_Date, ECI_J2K, ECR, EFG]
ids = [c.__name__ for c in STATES]


def test_module_and_frames():
    assert orbit_snapshot.__test__ == {}
    for cls in STATES[1:]:
        assert cls.__base__ is _AstroState and cls.__basicsize__ == _AstroState.__basicsize__
    assert _AstroState.__basicsize__ == HEAD + 3 * 8
    assert ECI_Date.__doc__ == "A satellite state in the ECI coordinate frame of TEME of Date"
    assert _AstroState.time.__doc__ == "Satellite state epoch time in DS1950 UTC."


def test_defaults_are_two_shared_vectors():
    assert ECI_Date().time == 0.0
    assert ECI_Date().pos is ECR().pos and EFG().vel is _AstroState().vel
    s = ECI_J2K()
    assert type(s.pos) is Vector3 and s.pos is not s.vel
    # A change made in place to one default shows in every default-built state.
    s.pos.x = 42.0
    try:
        assert EFG().pos.x == 42.0
    finally:
        s.pos.x = 0.0


@pytest.mark.parametrize("cls", STATES, ids=ids)
def test_construction_forms(cls):
    p, v = Vector3(1, 2, 3), Vector3(4, 5, 6)
    a, b = cls(2.5, p, v), cls(vel=v, pos=p, time=2.5)
    for s in (a, b):
        assert (s.time, s.pos, s.vel) == (2.5, p, v)
        assert s.pos is p and s.vel is v
        # The fields sit where importers read them.
        assert field(s, HEAD, ctypes.c_double).value == 2.5
        assert field(s, HEAD + 8, ctypes.py_object).value is p
    assert cls(3).time == 3.0
    none = cls(0.0, None, None)
    assert none.pos is None and none.vel is None


class Sub(ECI_Date):
    def __init__(self, *args, **kwargs):
        self.extra = kwargs.get("vel")


def test_python_subclass_gets_every_argument():
    v = Vector3()
    s = Sub(1.0, vel=v)
    assert s.vel is v and s.extra is v and s.time == 1.0


@pytest.mark.parametrize("args, kwargs, message", [
    ((0.0, (1, 2, 3)), {}, r"^Argument 'pos' has incorrect type "
                           r"\(expected vexlib.vector3.Vector3, got tuple\)$"),
    ((0.0, None, 5), {}, r"^Argument 'vel' has incorrect type "
                         r"\(expected vexlib.vector3.Vector3, got int\)$"),
    ((1, 2, 3, 4), {}, r"__cinit__\(\) takes at most 3 positional arguments \(4 given\)"),
    ((), {"t": 1}, r"__cinit__\(\) got an unexpected keyword argument 't'"),
    ((1,), {"time": 1}, r"__cinit__\(\) got multiple values for keyword argument 'time'"),
    (("x",), {}, "must be real number"),
    # The time converts before the vectors are tested.
    (("x", 5), {}, "must be real number"),
])
def test_construction_errors(args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        _AstroState(*args, **kwargs)


@pytest.mark.parametrize("cls", STATES, ids=ids)
def test_read_only_and_no_pickling(cls):
    s = cls()
    for name in ("time", "pos", "vel"):
        with pytest.raises(AttributeError):
            setattr(s, name, None)
        with pytest.raises(AttributeError):
            delattr(s, name)
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(s)


def test_cycle_is_collected_and_cleared_to_none():
    class Holder(Vector3):
        pass

    p = Holder()
    s = ECR(1.0, p)
    p.state = s           # cycle: state -> vector -> state
    assert p in gc.get_referents(s)
    del s, p
    assert gc.collect() >= 2
