"""Coordinate conversions: checked against pymap3d and pyerfa over a grid,
the edge values, argument handling, override dispatch of the vector slots,
the native entry points and the Convert class with its pickling."""
import ctypes
import itertools
import math
import pickle

import erfa
import mpmath
import numpy as np
import pymap3d
import pytest

from support import capi, pickle_checksum
import vorn.astro.convert as cv
from vexlib.matrix4 import Matrix4
from vexlib.vector3 import Vector3
from vorn.data.llh import LLH

B = 6356.752314245179
MM = 1e-6                       # km
ANGLE = math.radians(1e-9)      # rad
PI = math.pi

LATITUDES = [-89.999, -60.0, -30.5, -1e-7, 0.0, 12.25, 45.0, 75.0, 89.999]
LONGITUDES = [-180.0, -95.5, 0.0, 30.0, 179.9, 270.0]
HEIGHTS = [-10.0, 0.0, 0.4, 400.0, 20200.0, 40000.0]
GRID = list(itertools.product(LATITUDES, LONGITUDES, HEIGHTS))


def xyz(v):
    return (v.x, v.y, v.z)


def llh(g):
    return (g.latitude, g.longitude, g.height)


def lon_diff(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def ang_diff(a, b):
    return abs(math.remainder(a - b, 2 * math.pi))


def reference_efg(lat, lon, h):
    """Earth-fixed km of a geodetic point by both references."""
    p = np.array(pymap3d.geodetic2ecef(lat, lon, h * 1000.0)) / 1000.0
    e = erfa.gd2gc(1, math.radians(lon), math.radians(lat), h * 1000.0) / 1000.0
    return p, e


# ---- geodetic <-> earth-fixed against the references ----------------------

def test_llh_to_efg_matches_references():
    for lat, lon, h in GRID:
        ours = np.array(xyz(cv._llh_to_efg(LLH(lat, lon, h))))
        for ref in reference_efg(lat, lon, h):
            assert np.max(np.abs(ours - ref)) < MM, (lat, lon, h)


def test_efg_to_llh_recovers_the_references_points():
    # The references' forward transforms are exact; pymap3d's inverse is not.
    worst = 0.0
    for lat, lon, h in GRID:
        for ref in reference_efg(lat, lon, h):
            g = cv._efg_to_llh(Vector3(*ref))
            assert abs(g.latitude - lat) < 1e-9, (lat, lon, h)
            assert lon_diff(g.longitude, lon) < 1e-9 and 0 <= g.longitude < 360
            worst = max(worst, abs(g.height - h))
    assert worst < MM


def test_round_trip_over_the_grid():
    for lat, lon, h in GRID:
        g = cv._efg_to_llh(cv._llh_to_efg(LLH(lat, lon, h)))
        assert abs(g.latitude - lat) < 1e-9 and abs(g.height - h) < MM
        assert lon_diff(g.longitude, lon) < 1e-9


@pytest.mark.parametrize("lat", [89.9999999, 90 - 1e-12, -89.99999999])
def test_height_near_the_polar_axis(lat):
    # Within a centimetre of the axis the height stays exact.
    for h in (0.0, 7.5, 35786.0):
        ref, _ = reference_efg(lat, 33.0, h)
        g = cv._efg_to_llh(Vector3(*ref))
        assert abs(g.height - h) < MM
        assert abs(g.latitude - lat) < 1e-7


# ---- topocentric and sky angles against the references -------------------

SITES = [(0.0, 0.0, 0.0), (38.8, -104.5, 1.9), (-33.9, 18.4, 0.01), (64.8, 212.5, 0.3),
         (-89.0, 45.0, 2.8)]
TARGETS_EFG = [(7000.0, 0.0, 0.0), (-3000.0, 5000.0, 4000.0), (1000.0, -6500.0, -2500.0),
               (25000.0, 30000.0, -12000.0), (200.0, 300.0, -6900.0)]
THETAS = [0.0, 1.2, -2.5, 5.9]


def aer_cases():
    for (lat, lon, h), t, theta in itertools.product(SITES, TARGETS_EFG, THETAS):
        az, el, rng = pymap3d.ecef2aer(*(np.array(t) * 1000.0), lat, lon, h * 1000.0)
        if abs(el) < 89.9:   # azimuth is ill-conditioned at the zenith
            yield LLH(lat, lon, h), t, theta, (math.radians(az), math.radians(el), rng / 1000.0)


def test_az_el_rng_matches_pymap3d():
    for site, t, theta, (az, el, rng) in aer_cases():
        eci = cv._efg_to_eci(Vector3(*t), theta)
        site_eci = cv._efg_to_eci(cv._llh_to_efg(site), theta)
        mat = cv._create_eci_sez_matrix_from_llh(site, theta)
        results = [cv._eci_llh_to_az_el_rng(eci, site, theta),
                   cv._eci_llh_eci_to_az_el_rng(eci, site, site_eci, theta),
                   xyz(cv._eci_matrix_eci_to_az_el_rng(eci, mat, site_eci, 99.0))]
        for a, e, r in results:
            assert ang_diff(a, az) < ANGLE and abs(e - el) < ANGLE and abs(r - rng) < MM
            assert 0 <= a < 2 * math.pi


def test_az_el_rng_to_eci_matches_pymap3d():
    for site, _, theta, (az, el, rng) in aer_cases():
        x, y, z = pymap3d.aer2ecef(math.degrees(az), math.degrees(el), rng * 1000.0,
                                   site.latitude, site.longitude, site.height * 1000.0)
        expected = np.array([x, y, z]) / 1000.0
        sez = cv._az_el_rng_to_sez(az, el, rng)
        for v in (cv._az_el_rng_to_eci(az, el, rng, site, theta), cv._sez_to_eci(sez, site, theta)):
            assert np.max(np.abs(np.array(xyz(cv._eci_to_efg(v, theta))) - expected)) < MM
        assert cv._sez_to_az_el_rng(sez) == pytest.approx((az, el, rng), rel=1e-12, abs=1e-12)


def test_ra_dec_match_pyerfa():
    for (lat, lon, h), t, theta in itertools.product(SITES, TARGETS_EFG, THETAS):
        site = LLH(lat, lon, h)
        eci = cv._efg_to_eci(Vector3(*t), theta)
        d = np.array(xyz(eci)) - np.array(xyz(cv._efg_to_eci(cv._llh_to_efg(site), theta)))
        ra0, dec0 = erfa.c2s(d)
        ra, dec = cv._eci_to_ra_dec(eci, site, theta)
        assert ang_diff(ra, ra0) < ANGLE and abs(dec - dec0) < ANGLE and 0 <= ra < 2 * math.pi

        # Directions from the earth's centre: hour angle = sidereal angle - ra.
        last = math.radians(lon) + theta
        ra, dec = erfa.c2s(np.array(t, dtype=float))
        az0, el0 = erfa.hd2ae(last - ra, dec, math.radians(lat))
        az, el = cv._ra_dec_to_az_el(ra, dec, site, theta)
        if abs(el0) < math.radians(89.9):
            assert ang_diff(az, az0) < ANGLE and abs(el - el0) < ANGLE
        ha1, dec1 = erfa.ae2hd(az0, el0, math.radians(lat))
        ra1, dec2 = cv._az_el_to_ra_dec(az0, el0, site, theta)
        assert ang_diff(ra1, last - ha1) < ANGLE and abs(dec2 - dec1) < ANGLE


# ---- the conversions' own edge values -----------------------------------

def test_earth_model_values():
    assert cv._get_earth_radiusn_from_sin_latitude(0) == 6378.137
    assert cv._get_earth_radius_from_latitude(0) == 6378.137
    assert cv._get_earth_radius_from_latitude(90) == pytest.approx(B, abs=1e-12)
    assert math.isnan(cv._get_earth_radiusn_from_sin_latitude(13.0))
    for h in (-5999.0, 0.0, 1e5):
        assert cv._geocentric_to_geodetic(0, h) == 0
    assert cv._geocentric_to_geodetic(30, 0) == pytest.approx(30.166923849507356, abs=1e-13)
    high = cv._geocentric_to_geodetic(30, 20000)
    assert 30 < high < cv._geocentric_to_geodetic(30, 0)


def test_llh_to_efg_values():
    assert xyz(cv._llh_to_efg(LLH(0, 0, 0))) == (6378.137, 0.0, 0.0)
    x, y, z = xyz(cv._llh_to_efg(LLH(90, 0, 0)))
    assert z == pytest.approx(B, abs=1e-12) and abs(x) < 1e-12


@pytest.mark.parametrize("v, expected", [
    ((0, 0, 7000), (90.0, 0.0, 7000 - B)),
    ((0, 0, -7000), (-90.0, 0.0, 7000 - B)),
    ((0, 0, 0), (90.0, 0.0, -B)),
    ((5e-11, 4e-11, 7000), (90.0, 0.0, 7000 - B)),   # |x| + |y| and p below 1e-10
    ((-7000, 0, 0), (0.0, 180.0, 7000 - 6378.137)),
    ((0, -7000, 0), (0.0, 270.0, 7000 - 6378.137)),
])
def test_efg_to_llh_values(v, expected):
    assert llh(cv._efg_to_llh(Vector3(*v))) == pytest.approx(expected, abs=1e-9)


def test_efg_to_llh_where_squares_overflow():
    g = cv._efg_to_llh(Vector3(1e155, 0, 1e155))
    assert llh(g) == pytest.approx((45.0, 0.0, math.sqrt(2) * 1e155), rel=1e-12)


def test_longitude_of_negative_zero_is_not_wrapped():
    g = cv._efg_to_llh(Vector3(7000, -0.0, 0))
    assert g.longitude == 0 and math.copysign(1, g.longitude) == -1


EQUATOR_SITE = LLH(0, 0, 0)
EQUATOR_SITE_ECI = (6378.137, 0.0, 0.0)   # its earth-fixed point, theta_g = 0

# Just below the wrap, where adding the turn to a tiny negative angle rounds
# to the turn itself: (function, turn, the reference's angle). The references
# give -8.2e-23 deg, 0.0 and -2.8e-21 rad.
JUST_BELOW_THE_TURN = {
    "longitude": (lambda: cv._efg_to_llh(Vector3(7000, -1e-20, 0)).longitude, 360.0,
                  pymap3d.ecef2geodetic(7000e3, -1e-17, 0)[1]),
    # south -1 is north +1
    "azimuth": (lambda: cv._sez_to_az_el_rng(Vector3(-1.0, -1e-17, 0.0))[0], 2 * math.pi,
                pymap3d.enu2aer(-1e-17, 1.0, 0.0, deg=False)[0]),
    "azimuth from eci": (
        lambda: cv._eci_llh_to_az_el_rng(Vector3(6378.137, -1e-17, 1.0), EQUATOR_SITE, 0.0)[0],
        2 * math.pi, pymap3d.enu2aer(-1e-17, 1.0, 0.0, deg=False)[0]),
    "right ascension": (
        lambda: cv._eci_to_ra_dec(Vector3(1e4, -1e-17, 0.0), EQUATOR_SITE, 0.0)[0], 2 * math.pi,
        erfa.c2s(np.array([1e4 - EQUATOR_SITE_ECI[0], -1e-17, 0.0]))[0]),
}


@pytest.mark.parametrize("angle, turn, reference", JUST_BELOW_THE_TURN.values(),
                         ids=JUST_BELOW_THE_TURN.keys())
def test_wrapped_angles_stay_below_the_turn(angle, turn, reference):
    a = angle()
    assert 0 <= a < turn
    assert abs(math.remainder(a - reference, turn)) < 1e-15


def zenith_target(lat, lon, h, east_m, up_m):
    """An earth-fixed target (km) up_m metres above a site and east_m east,
    and pymap3d's elevation (rad) of it."""
    t = np.array(pymap3d.enu2ecef(east_m, 0.0, up_m, lat, lon, h * 1000.0)) / 1000.0
    el = pymap3d.ecef2aer(*(t * 1000.0), lat, lon, h * 1000.0)[1]
    return Vector3(*t), math.radians(el)


SITE_UP, SITE_UP_EL = zenith_target(38.8, -104.5, 1.9, 1e-2, 1e6)

# Within 1e-7 rad of +-90 deg, where asin(z / r) is off by up to 1e-8 rad.
# The stored values are mpmath's atan2(z, hypot(x, y)) at 40 digits, rounded.
NEAR_THE_POLES = {
    "elevation": (lambda: cv._sez_to_az_el_rng(Vector3(1e-8, 0, 1))[1],
                  1.5707963167948966),
    "elevation toward the nadir": (lambda: cv._sez_to_az_el_rng(Vector3(0, 3e-9, -2))[1],
                                   -1.5707963252948967),
    "elevation from eci": (
        lambda: cv._eci_llh_to_az_el_rng(SITE_UP, LLH(38.8, -104.5, 1.9), 0.0)[1], SITE_UP_EL),
    # hour angle = longitude + theta_g - ra
    "elevation of ra, dec": (
        lambda: cv._ra_dec_to_az_el(0, PI / 2 - 1e-8, LLH(90, 0, 0), 0)[1],
        erfa.hd2ae(0, PI / 2 - 1e-8, PI / 2)[1]),
    "elevation of ra, dec at the south pole": (
        lambda: cv._ra_dec_to_az_el(0.4, 2e-8 - PI / 2, LLH(-90, 0, 0), 1.1)[1],
        erfa.hd2ae(1.1 - 0.4, 2e-8 - PI / 2, -PI / 2)[1]),
    "declination": (
        lambda: cv._eci_to_ra_dec(Vector3(6378.137, 1e-5, 1000), EQUATOR_SITE, 0.0)[1],
        1.5707963167948966),
    "declination of az, el": (
        lambda: cv._az_el_to_ra_dec(0.7, PI / 2 - 1e-8, LLH(90, 0, 0), 0)[1],
        erfa.ae2hd(0.7, PI / 2 - 1e-8, PI / 2)[1]),
}


@pytest.mark.parametrize("angle, reference", NEAR_THE_POLES.values(), ids=NEAR_THE_POLES.keys())
def test_elevation_and_declination_next_to_the_poles(angle, reference):
    assert abs(angle() - reference) < 1e-15


def test_site_at_the_origin():
    site = LLH(0, 0, 0)
    base = xyz(cv._llh_to_efg(site))
    for direction, (az, el) in [((1, 0, 0), (None, math.pi / 2)),
                                ((0, 0, 1), (0.0, 0.0)), ((0, 1, 0), (math.pi / 2, 0.0))]:
        target = Vector3(*(b + 100 * d for b, d in zip(base, direction)))
        a, e, r = cv._eci_llh_to_az_el_rng(target, site, 0.0)
        assert e == pytest.approx(el, abs=1e-12) and r == pytest.approx(100, abs=1e-9)
        if az is not None:
            assert ang_diff(a, az) < 1e-12
    m = cv._create_eci_sez_matrix_from_llh(site, 0.0).m
    block = [m[i] for i in (0, 1, 2, 4, 5, 6, 8, 9, 10)]
    assert block == pytest.approx([0, 0, 1, 0, 1, 0, -1, 0, 0], abs=1e-15)
    assert [m[i] for i in (3, 7, 11, 12, 13, 14, 15)] == [0, 0, 0, 0, 0, 0, 1]


@pytest.mark.parametrize("sez, expected", [
    ((1, 0, 0), (PI, 0, 1)), ((-1, 0, 0), (0, 0, 1)), ((0, 1, 0), (PI / 2, 0, 1)),
    ((0, -1, 0), (3 * PI / 2, 0, 1)), ((0, 0, 1), (PI, PI / 2, 1)), ((1, -0.0, 0), (-PI, 0, 1)),
])
def test_sez_to_az_el_rng_values(sez, expected):
    assert cv._sez_to_az_el_rng(Vector3(*sez)) == pytest.approx(expected, abs=1e-15)


def test_zero_and_nan_lengths():
    with pytest.raises(ZeroDivisionError, match="^float division$"):
        cv._sez_to_az_el_rng(Vector3(0, 0, 0))
    assert all(math.isnan(x) for x in cv._sez_to_az_el_rng(Vector3(math.nan, 0, 0))[1:])
    site = LLH(10, 20, 0)
    at_site = cv._efg_to_eci(cv._llh_to_efg(site), 0.3)
    az, el, rng = cv._eci_llh_to_az_el_rng(at_site, site, 0.3)
    assert math.isnan(el) and rng == 0 and not math.isnan(az)
    ra, dec = cv._eci_to_ra_dec(at_site, site, 0.3)
    assert math.isnan(dec)


def test_other_edge_values():
    assert xyz(cv._az_el_rng_to_sez(0, 0, 1)) == (-1.0, 0.0, 0.0)
    site = LLH(0, 0, 0)
    base = xyz(cv._efg_to_eci(cv._llh_to_efg(site), 0.0))
    assert base[1] == 0 and math.copysign(1, base[1]) == 1
    target = Vector3(base[0] - 5, -0.0, base[2])
    assert cv._eci_to_ra_dec(target, site, 0.0)[0] == -PI


def test_round_trips():
    v = Vector3(1234.5, -6789.0, 321.0)
    for theta in (0.0, 0.7, -3.0, 40.0):
        assert xyz(cv._efg_to_eci(cv._eci_to_efg(v, theta), theta)) == pytest.approx(xyz(v), abs=1e-9)
    site = LLH(-20, 150, 1)
    for ra, dec in [(0.1, 0.2), (3.0, -1.2), (6.0, 1.5)]:
        az, el = cv._ra_dec_to_az_el(ra, dec, site, 0.4)
        back = cv._az_el_to_ra_dec(az, el, site, 0.4)
        assert ang_diff(back[0], ra) < 1e-12 and back[1] == pytest.approx(dec, abs=1e-12)
    for az, el, rng in [(0.0, 0.3, 5.0), (3.5, -1.0, 1e4), (6.2, 1.5, 0.1)]:
        assert cv._sez_to_az_el_rng(cv._az_el_rng_to_sez(az, el, rng)) == pytest.approx(
            (az, el, rng), rel=1e-12, abs=1e-12)


# ---- arguments -----------------------------------------------------------

@pytest.mark.parametrize("call, error, message", [
    (lambda: cv._geocentric_to_geodetic(1.0), TypeError,
     r"^_geocentric_to_geodetic\(\) takes exactly 2 positional arguments \(1 given\)$"),
    (lambda: cv._az_el_rng_to_sez(1, 2, 3, 4), TypeError,
     r"^_az_el_rng_to_sez\(\) takes exactly 3 positional arguments \(4 given\)$"),
    (lambda: cv._eci_to_efg(eci=Vector3(), theta_g=1, theta=1), TypeError,
     r"^_eci_to_efg\(\) got an unexpected keyword argument 'theta'$"),
    (lambda: cv._eci_to_efg(Vector3(), 1, eci=Vector3()), TypeError, "multiple values"),
    (lambda: cv._efg_to_llh(efg=Vector3()), TypeError, "keyword"),
    (lambda: cv._llh_to_efg(), TypeError, "exactly one argument"),
    (lambda: cv._llh_to_efg(None), TypeError,
     r"^Argument 'llh' has incorrect type \(expected vorn.data.llh.LLH, got NoneType\)$"),
    (lambda: cv._sez_to_az_el_rng(None), TypeError, "Argument 'sez_vec' has incorrect type"),
    (lambda: cv._efg_to_llh(LLH()), TypeError, "Argument 'efg' has incorrect type"),
    (lambda: cv._eci_to_efg(None, []), TypeError, "must be real number, not list"),
    (lambda: cv._eci_matrix_eci_to_az_el_rng(Vector3(), Vector3(), None, "x"), TypeError,
     "must be real number, not str"),
    (lambda: cv._eci_matrix_eci_to_az_el_rng(Vector3(), Vector3(), None, 0), TypeError,
     "Argument 'eci_sez_mat' has incorrect type"),
    (lambda: cv._get_earth_radius_from_latitude("1"), TypeError, "must be real number"),
])
def test_argument_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_arguments_accepted():
    class Site(LLH):
        pass
    v = Vector3(7000, 100, 200)
    assert xyz(cv._eci_to_efg(eci=v, theta_g=0)) == xyz(cv._eci_to_efg(v, 0.0))
    assert cv._eci_llh_to_az_el_rng(v, Site(10, 20, 0), 1) == cv._eci_llh_to_az_el_rng(
        v, LLH(10, 20, 0), 1.0)
    assert cv._get_earth_radius_from_latitude(0) == 6378.137


# ---- override dispatch of the vector slots --------------------------------

class Counting(Vector3):
    calls = []

    def magnitude(self):
        self.calls.append("magnitude")
        return super().magnitude()

    def transform(self, m):
        self.calls.append("transform")
        return super().transform(m)

    def subtract(self, other):
        self.calls.append("subtract")
        return super().subtract(other)


@pytest.fixture
def counting():
    Counting.calls = []
    return Counting


def test_conversions_call_overrides_of_their_arguments(counting):
    v = counting(7000, 10, 20)
    site = LLH(1, 2, 0)
    assert llh(cv._efg_to_llh(v)) == llh(cv._efg_to_llh(Vector3(7000, 10, 20)))
    assert xyz(cv._eci_to_efg(v, 0.5)) == xyz(cv._eci_to_efg(Vector3(7000, 10, 20), 0.5))
    cv._eci_to_ra_dec(v, site, 0.0)
    cv._sez_to_az_el_rng(v)
    cv._sez_to_eci(v, site, 0.0)
    cv._eci_llh_to_az_el_rng(v, site, 0.0)
    assert counting.calls == ["magnitude", "transform", "subtract", "magnitude", "transform",
                              "subtract"]


def test_override_results_are_used_and_checked():
    class Scaled(Vector3):
        def magnitude(self):
            return 2 * super().magnitude()

    class Odd(Vector3):
        result = None

        def transform(self, m):
            return self.result

        def subtract(self, other):
            return self.result

    assert cv._sez_to_az_el_rng(Scaled(0, 0, 3)) == pytest.approx((PI, PI / 6, 6.0), abs=1e-15)
    odd = Odd(1, 2, 3)
    with pytest.raises(TypeError, match="^Cannot convert NoneType to vexlib.vector3.Vector3$"):
        cv._eci_to_efg(odd, 0.1)
    Odd.result = LLH()
    with pytest.raises(TypeError, match="Cannot convert vorn.data.llh.LLH to vexlib.vector3.Vector3"):
        cv._eci_to_ra_dec(odd, LLH(), 0.0)
    Odd.result = Vector3(1, 0, 0)
    assert xyz(cv._sez_to_eci(odd, LLH(), 0.0)) == pytest.approx((6379.137, 0, 0))

    class Broken(Vector3):
        def magnitude(self):
            raise KeyError("boom")
    with pytest.raises(KeyError, match="boom"):
        cv._efg_to_llh(Broken(1, 2, 3))


class Doubled(Vector3):
    """Reports twice its length, and keeps its class through subtraction and
    transformation, so that the override reaches the angles computed from
    what those give."""

    def magnitude(self):
        return 2 * super().magnitude()

    def subtract(self, other):
        return Doubled(*xyz(super().subtract(other)))

    def transform(self, m):
        return Doubled(*xyz(super().transform(m)))


class Halved(Vector3):
    def magnitude(self):
        return super().magnitude() / 2


class Plain(Vector3):
    pass


def asin_of(z, rng):
    """asin(z / rng) at 50 digits, rounded."""
    with mpmath.workdps(50):
        return float(mpmath.asin(mpmath.mpf(z) / mpmath.mpf(rng)))


def relative_sez(eci, mat, site_eci):
    q = Vector3(*xyz(eci)).subtract(site_eci).transform(mat)
    return q.z, 2 * q.magnitude()


def relative_eci(eci, site, theta_g):
    d = Vector3(*xyz(eci)).subtract(cv._efg_to_eci(cv._llh_to_efg(site), theta_g))
    return d.z, 2 * d.magnitude()


SITE = LLH(38.8, -104.5, 1.9)
SEZ_MATRIX = cv._create_eci_sez_matrix_from_llh(SITE, 0.3)
SITE_ECI = cv._efg_to_eci(cv._llh_to_efg(SITE), 0.3)
TARGET = Doubled(-1200.0, -5200.0, 4300.0)

# Under an override of magnitude() the elevation and the declination are
# asin(Z / rng) with the override's rng: (angle, Z and rng of the reference).
OVERRIDDEN = {
    "elevation at the zenith": (lambda: cv._sez_to_az_el_rng(Doubled(0, 0, 3))[1], (3, 6)),
    "elevation": (lambda: cv._sez_to_az_el_rng(Doubled(1, 2, 2))[1], (2, 6)),
    "elevation below the horizon": (lambda: cv._sez_to_az_el_rng(Doubled(-3, 1, -0.5))[1],
                                    (-0.5, 2 * math.hypot(3, 1, 0.5))),
    "elevation, shorter range": (lambda: cv._sez_to_az_el_rng(Halved(3, 4, 1))[1],
                                 (1, math.hypot(3, 4, 1) / 2)),
    "elevation from eci": (lambda: cv._eci_matrix_eci_to_az_el_rng(TARGET, SEZ_MATRIX, SITE_ECI,
                                                                   0.0).y,
                           relative_sez(TARGET, SEZ_MATRIX, SITE_ECI)),
    "declination": (lambda: cv._eci_to_ra_dec(TARGET, SITE, 0.3)[1],
                    relative_eci(TARGET, SITE, 0.3)),
}


@pytest.mark.parametrize("angle, reference", OVERRIDDEN.values(), ids=OVERRIDDEN.keys())
def test_elevation_and_declination_under_a_magnitude_override(angle, reference):
    assert angle() == pytest.approx(asin_of(*reference), rel=4e-16, abs=1e-16)


def test_angles_beyond_an_overridden_range_and_without_an_override():
    # Z above the override's range: asin has no value, and nothing raises.
    assert math.isnan(cv._sez_to_az_el_rng(Halved(0, 0, 1))[1])
    # A subclass that keeps magnitude() keeps the atan2 form's digits next to
    # the zenith (mpmath's atan2(z, hypot(x, y)) at 40 digits, rounded).
    assert abs(cv._sez_to_az_el_rng(Plain(1e-8, 0, 1))[1] - 1.5707963167948966) < 1e-15


# ---- native entry points -------------------------------------------------

NAMES = ["_get_earth_radiusn_from_sin_latitude", "_get_earth_radius_from_latitude",
         "_geocentric_to_geodetic", "_llh_to_efg", "_efg_to_llh", "_eci_to_efg", "_efg_to_eci",
         "_ra_dec_to_az_el", "_eci_to_ra_dec", "_az_el_to_ra_dec", "_az_el_rng_to_sez",
         "_sez_to_az_el_rng", "_az_el_rng_to_eci", "_create_eci_sez_matrix_from_llh",
         "_eci_matrix_eci_to_az_el_rng", "_eci_llh_eci_to_az_el_rng", "_eci_llh_to_az_el_rng",
         "_sez_to_eci"]


def entry(name, restype, *argtypes):
    address, sig = capi(cv, name)
    return ctypes.PYFUNCTYPE(restype, *argtypes, ctypes.c_int)(address), sig


def test_entry_points():
    assert list(cv.__pyx_capi__) == NAMES
    O, D = ctypes.py_object, ctypes.c_double
    radius, sig = entry("_get_earth_radius_from_latitude", D, D)
    assert sig == "double (double, int)" and radius(0.0, 0) == 6378.137
    to_efg, sig = entry("_llh_to_efg", O, O)
    assert sig == "Vector3* (LLH*, int)"
    assert xyz(to_efg(LLH(0, 0, 0), 0)) == (6378.137, 0.0, 0.0)
    look, sig = entry("_eci_llh_to_az_el_rng", O, O, O, D)
    v = Vector3(7000, 1, 2)
    assert look(v, LLH(), 0.5, 0) == cv._eci_llh_to_az_el_rng(v, LLH(), 0.5)
    sez, _ = entry("_sez_to_az_el_rng", O, O)
    with pytest.raises(ZeroDivisionError):
        sez(Vector3(), 0)
    # A native caller's None, null or foreign object is refused, not read.
    for wrong, got in [(None, "NoneType"), (O(), "NoneType"), (Vector3(), "vexlib.vector3.Vector3")]:
        with pytest.raises(TypeError, match=rf"^Argument 'llh' has incorrect type \(expected "
                                            rf"vorn.data.llh.LLH, got {got}\)$"):
            to_efg(wrong, 0)


# ---- Convert -------------------------------------------------------------

def test_convert_aliases():
    aliased = [n for n in NAMES if n not in NAMES[:3]]
    for name in aliased:
        assert cv.Convert.__dict__[name[1:]] is getattr(cv, name)
    assert cv.Convert().sez_to_eci is cv._sez_to_eci
    for name in NAMES[:3]:
        assert not hasattr(cv.Convert, name) and not hasattr(cv.Convert, name[1:])
    assert cv.Convert.__doc__ == "Class of static methods for doing common kelvaras conversion"
    assert isinstance(cv.Convert(1, 2, key=3), cv.Convert)
    assert xyz(cv.Convert.llh_to_efg(LLH())) == (6378.137, 0.0, 0.0)


class Holder(cv.Convert):
    pass


def test_convert_pickling():
    checksum = pickle_checksum("")  # of no members
    assert type(pickle.loads(pickle.dumps(cv.Convert()))) is cv.Convert
    assert cv.Convert().__reduce__() == (cv.__unpickle_Convert, (cv.Convert, checksum, ()))
    h = Holder()
    h.note = [1, 2]
    assert h.__reduce__()[1:] == ((Holder, checksum, None), ({"note": [1, 2]},))
    back = pickle.loads(pickle.dumps(h))
    assert type(back) is Holder and back.note == [1, 2]
    with pytest.raises(pickle.PickleError,
                       match=rf"^Incompatible checksums \(0 vs {checksum:#x} = \(\)\)$"):
        cv.__unpickle_Convert(cv.Convert, 0, ())
    with pytest.raises(TypeError, match="^Expected tuple, got list$"):
        cv.__unpickle_Convert(cv.Convert, checksum, [])
    assert type(cv.__unpickle_Convert(__pyx_type=Holder, __pyx_checksum=checksum,
                                      __pyx_state=None)) is Holder


@pytest.mark.parametrize("state, message", [
    (None, "^object of type 'NoneType' has no len\\(\\)$"),
    ([], "^Expected tuple, got list$"),
])
def test_convert_setstate_errors(state, message):
    with pytest.raises(TypeError, match=message):
        cv.Convert().__setstate__(state)


def test_convert_setstate_applies_a_dict():
    c, h = cv.Convert(), Holder()
    c.__setstate__(({"a": 1},))
    h.__setstate__(({"a": 1},))
    h.__setstate__(())
    assert h.a == 1 and not hasattr(c, "a")
