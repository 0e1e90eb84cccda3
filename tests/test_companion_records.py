"""Records the facade modules import: element sets that only name a class,
fixed arrays and sized buffers that native calls fill through their tables,
and the satellite records."""
import ctypes
import inspect
import pickle

import pytest

from support import HEAD, PTR, slot, slots, unraisable
from vorn.data.astro_func.topocentric_components_array import TopocentricComponentsArray
from vorn.data.covariance import Covariance33, Covariance66, CovarianceDiagonal, CovarianceSigma6
from vorn.data.elements.classical_elements import ClassicalElements
from vorn.data.elements.equinoctial_elements import EquinoctialElements
from vorn.data.elements.keplarian_elements import KeplarianElements
from vorn.data.elements.orbit_parameters import _AstroElements
from vorn.data.elements.osc_keplarian_elements import OscKeplarianElements
from vorn.data.lamod.orb_sen_view_data import OrbSenViewData
from vorn.data.number_array import NumberArray
from vorn.data.sat.sp_vec import SpVec
from vorn.data.sat.tle_gp import TleGp
from vorn.data.sat.vcm import Vcm
from vorn.data.time.time_constants import TimeConstants


@pytest.mark.parametrize("cls, base", [
    (OscKeplarianElements, KeplarianElements),
    (EquinoctialElements, _AstroElements),
    (ClassicalElements, _AstroElements),
])
def test_element_sets_are_their_base_under_a_name(cls, base):
    assert cls.__bases__ == (base,)
    assert cls.__basicsize__ == _AstroElements.__basicsize__
    e = cls(time=2.5)
    assert type(e) is cls and e.time == 2.5
    # data_ptr is the base's: the address of the six elements after the time.
    data_ptr = slot(cls, 0, ctypes.c_void_p)
    assert data_ptr(e) == id(e) + HEAD + PTR + 8


@pytest.mark.parametrize("cls, n", [
    (CovarianceDiagonal, 6), (CovarianceSigma6, 6), (Covariance33, 9), (Covariance66, 36),
    (TopocentricComponentsArray, 6), (TimeConstants, 5),
])
def test_fixed_arrays_are_filled_in_place(cls, n):
    assert slots(cls) == [("data_ptr", "raw", (), False)]
    rec = cls("ignored", any=1)
    assert list(rec.data) == [0.0] * n
    address = slot(cls, 0, ctypes.c_void_p)(rec)
    assert address == id(rec) + HEAD + PTR
    (ctypes.c_double * n).from_address(address)[n - 1] = 4.5
    assert rec.data[n - 1] == 4.5


@pytest.mark.parametrize("cls, ctype, cols", [(NumberArray, ctypes.c_int32, 1),
                                              (OrbSenViewData, ctypes.c_double, 5)])
def test_sized_buffers(cls, ctype, cols):
    assert slots(cls) == [("to_ptr", "raw", (), False)]
    assert str(inspect.signature(cls)) == "(size)"
    to_ptr = slot(cls, 0, ctypes.c_void_p)
    buf = cls(size=3)
    cells = (ctype * (3 * cols)).from_address(to_ptr(buf))
    assert list(cells) == [0] * (3 * cols)
    cells[-1] = 7  # the last element is inside the buffer
    with pytest.raises(ValueError, match=r"^Invalid shape in axis 0: -1\.$"):
        cls(-1)
    with pytest.raises(TypeError):
        cls()
    with unraisable() as seen:
        assert to_ptr(cls(0)) is None
    assert str(seen[0].exc_value) == "Memoryview is not initialized"
    assert seen[0].object == f"{cls.__module__}.{cls.__name__}.to_ptr"
    with pytest.raises(TypeError, match="non-trivial __cinit__"):
        pickle.dumps(buf)


@pytest.mark.parametrize("cls, fields", [
    (TleGp, dict(number=5, name="SAT", time_year=24, time_days=1.5, bstar=1e-4, mm=15.2, rev_num=9)),
    (SpVec, dict(number=6, name="V", epoch=27000.5, b_term=0.01, agom=0.02)),
    (Vcm, dict(number=7, name="C", epoch=27001.0, agom=0.3)),
])
def test_satellite_records(cls, fields):
    rec = cls(**fields)
    for name, value in fields.items():
        assert getattr(rec, name) == value
    assert rec.security_classification == "U"
    with pytest.raises(AttributeError):
        rec.number = 1
    if hasattr(rec, "pos"):
        rec.pos[2] = 3.0
        assert list(rec.pos) == [0.0, 0.0, 3.0] and list(rec.vel) == [0.0] * 3
