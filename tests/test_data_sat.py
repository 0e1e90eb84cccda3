"""Read-only satellite records: the two-line element set, the propagator
outputs with their shared default objects, and the satellite data."""
import ctypes
import pickle
import sys

import pytest

from support import HEAD, field
from vexlib.vector3 import Vector3
from vorn.data.llh import LLH
from vorn.data.sat.analytic_flight_data import Sgp4PropData
from vorn.data.sat.elset_numeric import TleSp
from vorn.data.sat.numeric_craft_data import SpSatData
from vorn.data.sat.numeric_flight_data import SpPropData

TLE_FIELDS = ["number", "security_classification", "name", "time_year", "time_days", "b_term",
              "og", "agom", "elset_num", "inc", "raan", "ecc", "aop", "ma", "mm", "rev_num"]
SAT_FIELDS = ["number", "time_utc", "time_tai", "mu", "has_covariance_matrix",
              "integration_mode", "nutation_terms", "is_spectr"]
SP_FIELDS = ["time_mse", "time_utc", "time_ut1", "time_tai", "time_et", "rev_num",
             "pos_j2k", "vel_j2k"]
SGP4_FIELDS = ["time_utc", "time_mse", "pos", "vel", "llh"]
RECORDS = [(TleSp, TLE_FIELDS), (SpSatData, SAT_FIELDS), (SpPropData, SP_FIELDS),
           (Sgp4PropData, SGP4_FIELDS)]
ids = [c.__name__ for c, _ in RECORDS]


def values(rec, names):
    return [getattr(rec, n) for n in names]


@pytest.mark.parametrize("cls, names", RECORDS, ids=ids)
def test_read_only_unpicklable_and_module(cls, names):
    assert sys.modules[cls.__module__].__test__ == {}
    rec = cls()
    for n in names:
        with pytest.raises(AttributeError):
            setattr(rec, n, getattr(rec, n))
        with pytest.raises(AttributeError):
            delattr(rec, n)
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(rec)
    with pytest.raises(TypeError, match=rf"takes at most {len(names)} positional arguments "
                                        rf"\({len(names) + 1} given\)"):
        cls(*range(len(names) + 1))
    with pytest.raises(TypeError, match="unexpected keyword argument 'nope'"):
        cls(nope=1)
    with pytest.raises(TypeError, match=f"multiple values for keyword argument '{names[0]}'"):
        cls(0, **{names[0]: 0})


def test_tle_defaults_and_layout():
    t = TleSp()
    assert values(t, TLE_FIELDS) == [0, "U", "", 0, 0.0, 0.0, 0.0, 0.0, 0, 0.0, 0.0, 0.0, 0.0,
                                     0.0, 0.0, 0]
    assert t.name == "" and type(t.time_days) is float and type(t.number) is int
    assert TleSp.__doc__ == ("Two line element Special Peturbations data corresponds to "
                             "SPTLE 1l and 2l cards")
    assert TleSp.inc.__doc__ == " Orbit inclination (deg)"
    # number, classification, name, year, then the doubles in order.
    t = TleSp(25544, 83, "ISS", 24, 123.5, 1e-4, 2e-9, 0.01, 999, 51.6, 200.0, 0.0007, 90.0,
              270.0, 15.5, 45000)
    assert field(t, HEAD, ctypes.c_int32).value == 25544
    assert field(t, HEAD + 4, ctypes.c_char).value == b"S"
    assert field(t, HEAD + 8, ctypes.py_object).value == "ISS"
    assert values(t, TLE_FIELDS) == [25544, "S", "ISS", 24, 123.5, 1e-4, 2e-9, 0.01, 999, 51.6,
                                     200.0, 0.0007, 90.0, 270.0, 15.5, 45000]
    assert TleSp(**dict(zip(TLE_FIELDS, [1, 67, "x", 2, 3.0]))).security_classification == "C"


@pytest.mark.parametrize("kwargs, expected", [
    ({"security_classification": 83}, {"security_classification": "S"}),
    ({"security_classification": 85.5}, {"security_classification": "U"}),
    ({"name": None}, {"name": None}),
    ({"name": "A VERY LONG SATELLITE NAME"}, {"name": "A VERY LONG SATELLITE NAME"}),
    ({"number": 7.9}, {"number": 7}),
    ({"ecc": 1}, {"ecc": 1.0, "inc": 0.0}),
])
def test_tle_conversions(kwargs, expected):
    t = TleSp(**kwargs)
    assert {k: getattr(t, k) for k in expected} == expected


@pytest.mark.parametrize("kwargs, error, message", [
    ({"security_classification": "U"}, TypeError, "^an integer is required$"),
    ({"security_classification": 128}, OverflowError, "^value too large to convert to char$"),
    ({"security_classification": 2**31}, OverflowError, None),
    ({"number": 2**31}, OverflowError, None),
    ({"number": "1"}, TypeError, "^an integer is required$"),
    ({"inc": "x"}, TypeError, "must be real number"),
    ({"name": b"ISS"}, TypeError,
     r"^Argument 'name' has incorrect type \(expected str, got bytes\)$"),
    ({"name": 1, "number": "x"}, TypeError, "^an integer is required$"),   # numbers first
])
def test_tle_errors(kwargs, error, message):
    with pytest.raises(error, match=message):
        TleSp(**kwargs)


def test_tle_negative_classification_fails_on_read():
    t = TleSp(security_classification=-1)
    with pytest.raises(ValueError):
        t.security_classification


class StrSub(str):
    pass


def test_tle_name_must_be_exactly_str():
    with pytest.raises(TypeError, match="expected str, got StrSub"):
        TleSp(name=StrSub("x"))


def test_sat_data():
    assert values(SpSatData(), SAT_FIELDS) == [0, 0.0, 0.0, 0.0, 0, 0, 0, 0]
    given = [25544, 27000.5, 27000.5004, 398600.4418, 1, 2, 4, 0]
    a = SpSatData(*given)
    b = SpSatData(**dict(reversed(list(zip(SAT_FIELDS, given)))))
    assert values(a, SAT_FIELDS) == given == values(b, SAT_FIELDS)
    assert SpSatData(integration_mode=7).integration_mode == 7
    assert SpSatData(nutation_terms=3.9).nutation_terms == 3
    assert SpSatData.mu.__doc__ == "mu-mu value from Satellite's geopotential model"
    with pytest.raises(TypeError, match="^an integer is required$"):
        SpSatData(is_spectr="1")
    with pytest.raises(OverflowError):
        SpSatData(number=2**31)


def test_sp_prop_data():
    d = SpPropData()
    assert values(d, SP_FIELDS[:6]) == [0.0] * 5 + [0]
    assert SpPropData().pos_j2k is d.pos_j2k and type(d.pos_j2k) is Vector3
    assert d.pos_j2k is not d.vel_j2k and SpPropData().vel_j2k is d.vel_j2k
    assert (SpPropData(1.0, 2.0).time_mse, SpPropData(1.0, 2.0).time_utc) == (1.0, 2.0)
    assert SpPropData(rev_num=2.9).rev_num == 2
    with pytest.raises(TypeError, match="^an integer is required$"):
        SpPropData(rev_num="3")
    v = Vector3(1, 2, 3)
    e = SpPropData(1, 2, 3, 4, 5, 6, v, None)
    assert values(e, SP_FIELDS) == [1.0, 2.0, 3.0, 4.0, 5.0, 6, v, None] and e.pos_j2k is v
    with pytest.raises(TypeError, match=r"^Argument 'vel_j2k' has incorrect type "
                                        r"\(expected vexlib.vector3.Vector3, got tuple\)$"):
        SpPropData(vel_j2k=(1, 2, 3))


def test_sgp4_prop_data():
    d = Sgp4PropData()
    assert (d.time_utc, d.time_mse) == (0.0, 0.0)
    assert type(d.pos) is Vector3 and type(d.llh) is LLH
    assert len({id(d.pos), id(d.vel), id(d.llh)}) == 3
    assert Sgp4PropData().llh is d.llh and Sgp4PropData().vel is d.vel
    d.pos.x = 5.0            # a change in place shows in every default-built record
    try:
        assert Sgp4PropData().pos.x == 5.0
    finally:
        d.pos.x = 0.0
    assert (Sgp4PropData(1.0, 2.0).time_utc, Sgp4PropData(1.0, 2.0).time_mse) == (1.0, 2.0)
    v = Vector3()
    assert Sgp4PropData(pos=v).pos is v and Sgp4PropData(llh=None).llh is None
    for kwargs, message in [
        ({"pos": (1, 2, 3)}, "Argument 'pos' has incorrect type"),
        ({"llh": Vector3()}, r"Argument 'llh' has incorrect type \(expected vorn.data.llh.LLH, "
                             r"got vexlib.vector3.Vector3\)|got Vector3"),
        ({"llh": 1, "time_mse": "x"}, "must be real number"),     # numbers first
    ]:
        with pytest.raises(TypeError, match=message):
            Sgp4PropData(**kwargs)


class SubSgp4(Sgp4PropData):
    def __init__(self, *args, **kwargs):
        self.seen = (args, kwargs)


def test_subclass_construction_runs_on_creation():
    s = SubSgp4(1.0, llh=None)
    assert s.time_utc == 1.0 and s.llh is None and s.seen == ((1.0,), {"llh": None})
    t = TleSp.__new__(TleSp, 5)
    assert t.number == 5
