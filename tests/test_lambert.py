"""Lambert solvers: published cases, every solution flown with an independent
Kepler propagator, pykep as a reference where it loads, and the inputs that
have no transfer."""
import ctypes
import gc
import math
import os
import pickle
import random

import pytest
from hypothesis import given, settings, strategies as st

from support import capi, slot, tp_clear
from support.kepler import MU, PYKEP_MISSING, miss, moved, propagate, pykep, revolutions
from vexlib.vector3 import Vector3
from vorn.astro import lambert
from vorn.astro.lambert import lambert_battin, lambert_omfes, lambert_u
from vorn.astro.lambert_pykep import LambertProblem

SOLVERS = [lambert_omfes, lambert_u, lambert_battin]
needs_pykep = pytest.mark.skipif(pykep is None, reason=str(PYKEP_MISSING))


def xyz(v):
    return [v.x, v.y, v.z]


def lands(r1, v1, r2, tof, rel=0.0):
    """Flying (r1, v1) for tof seconds ends within 1 m of r2 (plus `rel`
    times the straight path length, for conditioning-limited cases)."""
    end = propagate(xyz(r1), xyz(v1), tof)
    return math.dist(end, xyz(r2)) < 1e-3 + rel * v1.magnitude() * abs(tof)


def period(r, v):
    alpha = 2 / math.hypot(*xyz(r)) - sum(c * c for c in xyz(v)) / MU
    return 2 * math.pi / (math.sqrt(MU) * alpha ** 1.5)


def periapsis(r, v):
    r, v = xyz(r), xyz(v)
    h2 = sum(c * c for c in [r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                             r[0] * v[1] - r[1] * v[0]])
    energy = sum(c * c for c in v) / 2 - MU / math.hypot(*r)
    e = math.sqrt(max(0.0, 1 + 2 * energy * h2 / MU ** 2))
    return h2 / MU / (1 + e)


# (name, r1, r2, tof, published v1, v2, digits of the publication)
PUBLISHED = [
    ("Curtis 5.2", (5000, 10000, 2100), (-14600, 2500, 7000), 3600,
     (-5.9925, 1.9254, 3.2456), (-3.3125, -4.1966, -0.38529), 4e-4),
    ("Vallado 7-5", (15945.34, 0, 0), (12214.83899, 10249.46731, 0), 76 * 60,
     (2.058913, 2.915965, 0), (-3.451565, 0.910315, 0), 2e-6),
]


@pytest.mark.parametrize("name, r1, r2, tof, v1, v2, tol", PUBLISHED, ids=[p[0] for p in PUBLISHED])
def test_published_cases(name, r1, r2, tof, v1, v2, tol):
    r1, r2 = Vector3(*r1), Vector3(*r2)
    answers = [f(r1, r2, tof) for f in SOLVERS]
    problem = LambertProblem(r1, r2, tof, MU, True, 3)
    assert len(problem.departure_velocities) == 1
    answers.append((problem.departure_velocities[0], problem.arrival_velocities[0]))
    for d, a in answers:
        assert type(d) is Vector3 and type(a) is Vector3
        assert xyz(d) == pytest.approx(v1, abs=tol)
        assert xyz(a) == pytest.approx(v2, abs=tol)
        assert lands(r1, d, r2, tof)


MULTI = [  # r1, r2, tof, max_revs, solutions
    ((7000, 0, 0), (0, 8000, 100), 20000, 5, 7),
    ((7000, 1000, -300), (-3000, -6500, 2000), 50000, 5, 11),
    ((7000, 1000, -300), (-3000, -6500, 2000), 50000, 2, 5),
    ((42164, 0, 0), (-30000, 30000, 500), 86400 * 3, 10, 5),
    # Counts are solved eight at a time: max_revs ends the fifth batch, then
    # the minimum-time test ends the fourth part-way.
    ((7000, 1000, -300), (-3000, -6500, 2000), 400000, 40, 81),
    ((7000, 1000, -300), (-3000, -6500, 2000), 150000, 100, 53),
]


@pytest.mark.parametrize("prograde", [True, False])
@pytest.mark.parametrize("r1, r2, tof, max_revs, count", MULTI)
def test_every_multi_revolution_solution_lands(r1, r2, tof, max_revs, count, prograde):
    r1, r2 = Vector3(*r1), Vector3(*r2)
    problem = LambertProblem(r1, r2, tof, MU, prograde, max_revs)
    dep, arr = problem.departure_velocities, problem.arrival_velocities
    assert len(dep) == len(arr) == count
    revs = []
    for d, a in zip(dep, arr):
        assert lands(r1, d, r2, tof)
        # The arrival velocity is the departure state flown to r2.
        assert lands(r2, a, r1, -tof)
        h = [r1.y * d.z - r1.z * d.y, r1.z * d.x - r1.x * d.z, r1.x * d.y - r1.y * d.x]
        assert (h[2] > 0) == prograde
        revs.append(int(tof // period(r1, d)))
    # Zero revolutions first, then both branches of each count in turn.
    assert revs == [0] + [n for n in range(1, (count - 1) // 2 + 1) for _ in (0, 1)]


@needs_pykep
@pytest.mark.parametrize("prograde", [True, False])
@pytest.mark.parametrize("r1, r2, tof, max_revs, count", MULTI)
def test_solutions_match_pykep(r1, r2, tof, max_revs, count, prograde):
    ours = LambertProblem(Vector3(*r1), Vector3(*r2), tof, MU, prograde, max_revs)
    peer = pykep.lambert_problem(r1, r2, tof, MU, not prograde, max_revs)
    assert len(ours.departure_velocities) == len(peer.v0)
    for mine, theirs in [(ours.departure_velocities, peer.v0), (ours.arrival_velocities, peer.v1)]:
        for v, w in zip(mine, theirs):
            assert xyz(v) == pytest.approx(w, abs=1e-9)


def sin_angle(r1, r2):
    return math.hypot(*xyz(r1.cross(r2))) / (r1.magnitude() * r2.magnitude())


def pykep_count(p1, p2, tof, prograde, max_revs):
    """pykep's solutions that land (it can list a NaN or stray branch)."""
    peer = pykep.lambert_problem(p1, p2, tof, MU, not prograde, max_revs)
    return sum(1 for v in peer.v0 if not math.isnan(v[0]) and
               lands(Vector3(*p1), Vector3(*v), Vector3(*p2), tof, rel=1e-8))


EXAMPLES = int(os.environ.get("LAMBERT_EXAMPLES", 60))
position = st.tuples(*[st.floats(-50000, 50000)] * 3).filter(
    lambda p: 6500 < math.hypot(*p) < 50000)


@settings(max_examples=EXAMPLES, deadline=None)
@given(position, position, st.floats(600, 200000), st.booleans())
def test_random_problems_land_and_solvers_agree(p1, p2, tof, prograde):
    r1, r2 = Vector3(*p1), Vector3(*p2)
    # Well posed: well away from 0 and 180 degrees.
    if sin_angle(r1, r2) < 0.01:
        return
    problem = LambertProblem(r1, r2, tof, MU, prograde, 3)
    # Draws of several hundred km/s fly far enough for rounding to show.
    for d in problem.departure_velocities:
        assert lands(r1, d, r2, tof, rel=1e-8)
    d0 = problem.departure_velocities[0]
    if prograde:
        assert xyz(lambert_omfes(r1, r2, tof)[0]) == xyz(d0)
    # Lagrange's g, which universal variables divide by, vanishes at 0, 180
    # and 360 degrees: they are held to full accuracy away from those.
    for f in (lambert_u, lambert_battin) if sin_angle(r1, r2) > 0.1 else (lambert_battin,):
        v1, _ = f(r1, r2, tof, prograde)
        assert lands(r1, v1, r2, tof, rel=1e-8)
        assert xyz(v1) == pytest.approx(xyz(d0), rel=1e-6, abs=1e-6)
    if pykep is not None and abs(r1.x * r2.y - r1.y * r2.x) > 1e-3:  # pykep needs h_z != 0
        assert pykep_count(p1, p2, tof, prograde, 3) == len(problem.departure_velocities)


@settings(max_examples=EXAMPLES, deadline=None)
@given(st.floats(6500, 50000), st.floats(-1e-3, 1e-3), st.floats(0.999, 1.001),
       st.sampled_from([0.0, math.pi]), st.floats(3000, 100000), st.booleans())
def test_nearly_degenerate_problems_answer_right_or_raise(r, tilt, stretch, turn, tof, prograde):
    # Second position next to the first or opposite it, slightly off.
    r1 = Vector3(r, 0, 0)
    r2 = Vector3(r * stretch * math.cos(turn + tilt), r * stretch * math.sin(turn + tilt), tilt)
    try:
        v1, v2 = lambert_u(r1, r2, tof, prograde)
    except ValueError:
        pass
    else:
        assert all(math.isfinite(c) for c in xyz(v1) + xyz(v2))
    for f in (lambert_battin, lambda r1, r2, tof, prograde: lambert_omfes(r1, r2, tof)):
        try:
            v1, _ = f(r1, r2, tof, prograde)
        except ValueError:
            continue
        assert lands(r1, v1, r2, tof, rel=1e-8)
    try:
        problem = LambertProblem(r1, r2, tof, MU, prograde, 3)
    except ValueError:
        return
    for d in problem.departure_velocities:
        assert lands(r1, d, r2, tof, rel=1e-8)


A, B = Vector3(7000, 0, 0), Vector3(0, 8000, 100)
BAD = [  # r1, r2, tof, message
    (A, B, 0.0, "time of flight must be positive"),
    (A, B, -60.0, "time of flight must be positive"),
    (A, B, math.nan, "time of flight must be positive"),
    (A, B, math.inf, "time of flight must be positive"),
    (A, Vector3(7000, 0, 0), 600.0, "coincide"),
    (A, Vector3(-8000, 0, 0), 600.0, "collinear"),
    (A, Vector3(14000, 0, 0), 600.0, "collinear"),
    (A, Vector3(), 600.0, "zero vector"),
    (A, Vector3(math.nan, 1, 0), 600.0, "finite"),
    (A, Vector3(1e200, 1e200, 0), 600.0, "finite"),
    (A, Vector3(0, 1e-300, 0), 600.0, "factor 1e10"),
]


@pytest.mark.parametrize("r1, r2, tof, message", BAD)
def test_inputs_without_a_transfer_raise(r1, r2, tof, message):
    for call in [lambda: f(r1, r2, tof) for f in SOLVERS] + [
            lambda: LambertProblem(r1, r2, tof, MU, True, 5)]:
        with pytest.raises(ValueError, match=message):
            call()


def nearly_opposite(eps):
    """r1, and r2 at 180 degrees less eps from it."""
    return Vector3(7000, 0, 0), Vector3(-10500 * math.cos(eps), 10500 * math.sin(eps), 0)


@pytest.mark.parametrize("prograde", [True, False])
@pytest.mark.parametrize("eps", [1e-3, 1e-5, 1e-8, 1e-11])
def test_battin_solves_up_to_180_degrees(eps, prograde):
    # prograde=False goes the long way, 180 degrees plus eps.
    r1, r2 = nearly_opposite(eps)
    v1, v2 = lambert_battin(r1, r2, 6000.0, prograde)
    assert math.dist(propagate(xyz(r1), xyz(v1), 6000.0), xyz(r2)) < 1e-9 * r2.magnitude()
    assert math.dist(propagate(xyz(r2), xyz(v2), -6000.0), xyz(r1)) < 1e-9 * r1.magnitude()


# The same transfers solved by universal variables in mpmath at 45 digits
# (f and g from the root z of the time equation): (eps, prograde, v1, v2).
NEAR_180 = [
    (1e-3, True, (1.7546868102105542, 8.265761031560979, 0),
     (1.7477978001666838, -5.512257908011577, 0)),
    (1e-8, True, (1.7522067092322726, 8.266287208999332, 0),
     (1.7522066403465457, -5.510858156854955, 0)),
    (1e-8, False, (1.7522066596345494, -8.266287219512572, 0),
     (1.752206728520276, 5.510858128819647, 0)),
]


@pytest.mark.parametrize("eps, prograde, v1, v2", NEAR_180)
def test_battin_near_180_degrees_matches_mpmath(eps, prograde, v1, v2):
    d, a = lambert_battin(*nearly_opposite(eps), 6000.0, prograde)
    assert xyz(d) == pytest.approx(v1, abs=1e-12) and xyz(a) == pytest.approx(v2, abs=1e-12)


# ---- next to 0, 180 and 360 degrees ----------------------------------------
# The residual: how far a solution's departure velocity, flown for the time
# of flight by the 50-digit propagator, lands from r2, relative to |r2|.

def tilted(p):
    """p turned by 0.7 rad about x, then 0.4 rad about z: an inclined plane."""
    x, y, z = p
    y, z = y * math.cos(0.7) - z * math.sin(0.7), y * math.sin(0.7) + z * math.cos(0.7)
    return (x * math.cos(0.4) - y * math.sin(0.4), x * math.sin(0.4) + y * math.cos(0.4), z)


def at_angle(theta, ratio, inclined, prograde, r=7000.0):
    """r1 and r2 with the transfer angle theta (rad) in the direction of motion,
    |r1| = r (km), |r2| = ratio |r1|, in the equator or an inclined plane."""
    side = 1 if prograde else -1
    r1 = (r, 0.0, 0.0)
    r2 = (r * ratio * math.cos(theta), side * r * ratio * math.sin(theta), 0.0)
    return (tilted(r1), tilted(r2)) if inclined else (r1, r2)


def residuals(r1, r2, tof, velocities):
    return [miss(r1, xyz(v), r2, tof) for v in velocities]


# Transfer angles next to 180 degrees on both sides, and next to 0 and 360.
NEXT_TO_180 = [(f"180 {sign}{eps:g}", math.pi + (1 if sign == "+" else -1) * eps)
               for eps in (1e-3, 1e-5, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11) for sign in "-+"]
NEXT_TO_0_AND_360 = [(name, theta) for eps in (1e-3, 1e-5, 1e-7, 1e-8, 1e-9)
                     for name, theta in [(f"0 +{eps:g}", eps), (f"360 -{eps:g}", 2 * math.pi - eps)]]
EDGE_ANGLES = NEXT_TO_180 + NEXT_TO_0_AND_360
# (|r2| / |r1|, inclined, prograde). Next to 180 degrees lambda^2 = 1 - c/s
# cancels; next to 0 and 360, sigma^2 = 1 - rho^2 with unequal radii, and
# 1 - lambda^2 is rounded away with equal or nearly equal ones.
EDGE_GEOMETRIES = {
    "unequal radii": (1.5, False, True),
    "unequal radii, inclined, retrograde": (1.5, True, False),
    "nearly equal radii, inclined": (1.0001, True, True),
    "equal radii, retrograde": (1.0, False, False),
}


@pytest.mark.parametrize("ratio, inclined, prograde", EDGE_GEOMETRIES.values(),
                         ids=EDGE_GEOMETRIES.keys())
@pytest.mark.parametrize("theta", [a for _, a in EDGE_ANGLES], ids=[n for n, _ in EDGE_ANGLES])
def test_izzo_lands_next_to_0_180_and_360_degrees(theta, ratio, inclined, prograde):
    r1, r2 = at_angle(theta, ratio, inclined, prograde)
    p1, p2 = Vector3(*r1), Vector3(*r2)
    # Zero revolutions (about a Hohmann transfer at 180 degrees), then the
    # two branches of one and of two revolutions.
    for tof, revs, count in [(4072.8, 0, 1), (30000.0, 2, 5)]:
        problem = LambertProblem(p1, p2, tof, MU, prograde, revs)
        assert len(problem.departure_velocities) == count
        assert max(residuals(r1, r2, tof, problem.departure_velocities)) <= 1e-11
        if prograde:
            assert max(residuals(r1, r2, tof, [lambert_omfes(p1, p2, tof)[0]])) <= 1e-11


# Refusals: a flight too long for a double to hold the revolutions it makes,
# and one on which Battin's answer would be left to rounding.
TOO_LONG = ("^no transfer orbit could be resolved: double precision cannot hold the number of "
            "revolutions the orbit makes in this time of flight$")
ROUNDING = ("^Battin's method gave up: on this flight the rounding of a velocity to double "
            "precision alone can move the arrival by more than 1e-9")


# Both sides of 0, 180 and 360 degrees: the transfer angle for a distance
# from the nearest of them. Battin's l, m and x grow without bound next to
# 360 degrees.
BATTIN_SIDES = {"0 +": lambda eps: eps, "180 -": lambda eps: math.pi - eps,
                "180 +": lambda eps: math.pi + eps, "360 -": lambda eps: 2 * math.pi - eps}
# |r2| / |r1|: unequal both ways, equal, and equal to within rounding.
BATTIN_RATIOS = [0.1, 0.5, 1.0, 1 + 1e-9, 1.0001, 2.0, 10.0]
# (distance from the angle in rad, time of flight, |r1|, inclined, prograde):
# hyperbolas, 347 degrees the long way in 100 s, a minute in low orbit and
# from geostationary height, where Battin's x nears -1; ellipses up to a day.
BATTIN_FLIGHTS = [(0.2269, 100.0, 7000.0, False, True), (1e-4, 60.0, 7000.0, True, True),
                  (1e-6, 60.0, 42164.0, True, False), (1e-4, 86400.0, 7000.0, False, False),
                  (1e-7, 1000.0, 7000.0, True, False), (1e-10, 1000.0, 7000.0, True, True),
                  (1e-10, 30000.0, 7000.0, False, True)]


# Where four units of rounding of each component of the answer move the
# arrival by more than 1e-9 |r2| on a flight of a minute, Battin's method says
# so: (side, ratio, distance from the angle).
BATTIN_ROUNDING_LIMITED = {("360 -", 10.0, 1e-6)}


@pytest.mark.parametrize("ratio", BATTIN_RATIOS)
@pytest.mark.parametrize("side", BATTIN_SIDES)
def test_battin_lands_next_to_0_180_and_360_degrees(side, ratio):
    for eps, tof, r, inclined, prograde in BATTIN_FLIGHTS:
        r1, r2 = at_angle(BATTIN_SIDES[side](eps), ratio, inclined, prograde, r)
        if (side, ratio, eps) in BATTIN_ROUNDING_LIMITED:
            with pytest.raises(ValueError, match=ROUNDING):
                lambert_battin(Vector3(*r1), Vector3(*r2), tof, prograde)
            continue
        v1, _ = lambert_battin(Vector3(*r1), Vector3(*r2), tof, prograde)
        assert residuals(r1, r2, tof, [v1])[0] <= 1e-9, (eps, tof)


@pytest.mark.parametrize("prograde", [True, False])
def test_nearly_radial_transfers_keep_the_transverse_speed(prograde):
    # A thousand times as far in a minute, the long way round the centre:
    # the transverse speed is 1e-9 of the speed, and the arrival hangs on
    # its digits.
    r1, r2 = at_angle(2 * math.pi - 0.5, 1000.0, False, prograde)
    p1, p2 = Vector3(*r1), Vector3(*r2)
    answers = [LambertProblem(p1, p2, 60.0, MU, prograde, 0).departure_velocities[0],
               lambert_battin(p1, p2, 60.0, prograde)[0]]
    assert max(residuals(r1, r2, 60.0, answers)) <= 1e-9


# Where his method cannot resolve the transfer in double precision Battin's
# solver says so: hyperbolas flown at many times the speed of light.
BATTIN_REFUSES = [  # (degrees, |r2| / |r1|, tof, why)
    (350.0, 1e6, 100.0, "on a hyperbola this fast his variable x lies nearer -1 than a double "
                        "resolves"),
    # Seven metres from the centre after three years: the time is off by more
    # than 1e-9 |r2| allows (Battin's method answered, off by 34 |r2|).
    (179.9, 1e-6, 1e8, "in double precision its orbit does not reach the second position at the "
                       "time of flight"),
]


@pytest.mark.parametrize("degrees, ratio, tof, why", BATTIN_REFUSES)
def test_battin_says_why_it_gives_up(degrees, ratio, tof, why):
    r1, r2 = at_angle(math.radians(degrees), ratio, False, True)
    with pytest.raises(ValueError, match=f"^Battin's method gave up: {why}$"):
        lambert_battin(Vector3(*r1), Vector3(*r2), tof)


@pytest.mark.parametrize("eps", [1e-14, 5e-13])
def test_izzo_refuses_where_the_plane_is_undefined(eps):
    for theta in (eps, math.pi - eps, math.pi + eps, 2 * math.pi - eps):
        p1, p2 = (Vector3(*r) for r in at_angle(theta, 1.5, False, True))
        for call in (lambda: LambertProblem(p1, p2, 4072.8, MU, True, 2),
                     lambda: lambert_omfes(p1, p2, 4072.8)):
            with pytest.raises(ValueError, match="collinear with the centre"):
                call()


UNIVERSAL_SINGULAR = ("^no transfer orbit could be resolved: the transfer angle is within 1e-6 rad "
                      "of 180 degrees, where the universal-variable method is singular$")


@pytest.mark.parametrize("side", [-1, 1], ids=["below", "above"])
@pytest.mark.parametrize("eps", [1e-3, 1e-5, 3e-6, 1.5e-6, 1.01e-6, 9.9e-7, 5e-7, 1e-8, 1e-10])
def test_universal_next_to_180_degrees_lands_or_refuses(eps, side):
    r1, r2 = at_angle(math.pi + side * eps, 1.0001, True, True)
    p1, p2 = Vector3(*r1), Vector3(*r2)
    if eps < 1e-6:
        with pytest.raises(ValueError, match=UNIVERSAL_SINGULAR):
            lambert_u(p1, p2, 5829.0)
    else:
        assert residuals(r1, r2, 5829.0, [lambert_u(p1, p2, 5829.0)[0]])[0] <= 1e-9


# Just short of 360 degrees with nearly equal radii the root lies next to
# z = 4 pi^2; a long flight the long way lies near there too.
@pytest.mark.parametrize("degrees", [359.0, 359.9, 359.99, 359.999])
@pytest.mark.parametrize("tof", [5000.0, 5500.0, 6000.0, 6500.0])
def test_universal_solves_next_to_360_degrees(degrees, tof):
    r1, r2 = at_angle(math.radians(degrees), 1.0001, tof > 5700, True)
    assert residuals(r1, r2, tof, [lambert_u(Vector3(*r1), Vector3(*r2), tof)[0]])[0] <= 1e-9


@pytest.mark.parametrize("ratio", [0.5, 1.0, 2.0])
@pytest.mark.parametrize("periods", [3.0, 10.6, 30.0])
@pytest.mark.parametrize("degrees", [350.0, 355.0, 358.0])
def test_universal_lands_long_flights_the_long_way(ratio, periods, degrees):
    # Retrograde; the time of flight in periods of a circular orbit at r1.
    r1, r2 = at_angle(math.radians(degrees), ratio, True, False)
    tof = periods * 2 * math.pi * math.sqrt(7000.0 ** 3 / MU)
    v1, _ = lambert_u(Vector3(*r1), Vector3(*r2), tof, False)
    assert residuals(r1, r2, tof, [v1])[0] <= 1e-9


def test_universal_lands_random_problems():
    # From a minute to a few days; below a minute the hyperbolas that go the
    # long way pass so close to the centre that one ulp of the velocity
    # moves the arrival by more than 1e-9.
    def position():
        while not 6500 < math.hypot(*(p := [rng.uniform(-50000, 50000) for _ in "xyz"])) < 50000:
            pass
        return p

    rng = random.Random(37)
    worst = 0.0
    for _ in range(150):
        r1, r2 = position(), position()
        tof, prograde = math.exp(rng.uniform(math.log(60), math.log(200000))), rng.random() < 0.5
        v1, _ = lambert_u(Vector3(*r1), Vector3(*r2), tof, prograde)
        worst = max(worst, residuals(r1, r2, tof, [v1])[0])
    assert worst <= 1e-9


def test_universal_says_when_it_gives_up():
    # A hyperbola flown in a tenth of a second: the bracket of the time
    # equation ends where cosh would overflow. The orbit exists.
    with pytest.raises(ValueError, match="^the universal-variable method gave up"):
        lambert_u(A, B, 0.1)
    assert lands(A, lambert_battin(A, B, 0.1)[0], B, 0.1)


def test_refusals_next_to_180_degrees_say_why():
    # Universal variables divide by a g that vanishes at 180 degrees.
    with pytest.raises(ValueError, match=UNIVERSAL_SINGULAR):
        lambert_u(*nearly_opposite(1e-10), 6000.0)
    # Where the plane is rounding noise no solver has an answer.
    for f in (lambert_u, lambert_battin):
        with pytest.raises(ValueError, match="collinear with the centre: the transfer plane is "
                                             "undefined"):
            f(*nearly_opposite(1e-13), 6000.0)


def test_problem_arguments():
    with pytest.raises(ValueError, match="gravitational parameter"):
        LambertProblem(A, B, 600.0, 0.0)
    with pytest.raises(ValueError, match="max_revs must not be negative"):
        LambertProblem(A, B, 600.0, MU, True, -1)
    with pytest.raises(OverflowError):
        LambertProblem(A, B, 600.0, MU, True, 2 ** 31)
    with pytest.raises(TypeError, match=r"Argument 'r2' has incorrect type \(expected "
                                        r"vexlib.vector3.Vector3, got tuple\)"):
        LambertProblem(A, (1, 2, 3), 600.0, MU)
    with pytest.raises(TypeError, match=r"__cinit__\(\) takes at least 4 positional arguments \(3 given\)"):
        LambertProblem(A, B, 600.0)
    with pytest.raises(TypeError, match="no default __reduce__"):
        pickle.dumps(LambertProblem(A, B, 600.0, MU))
    p = LambertProblem(A, B, 600.0, MU)
    assert (p.tof, p.mu, p.prograde, p.max_revs) == (600.0, MU, True, 0)


def test_huge_revolution_counts_end_quickly():
    # Ten days in low orbit hold about 160 revolutions: all are solved.
    p = LambertProblem(A, B, 864000.0, MU, True, 2 ** 31 - 1)
    n = len(p.departure_velocities)
    assert 300 < n < 400 and n % 2 == 1
    # Thirty years would fill memory with solutions: refused.
    with pytest.raises(ValueError, match="more than 100000 revolutions"):
        LambertProblem(A, B, 1e9, MU, True, 2 ** 31 - 1)
    p = LambertProblem(A, B, 1e7, MU, True, 3)
    assert len(p.departure_velocities) == 7
    assert all(lands(A, d, B, 1e7) for d in p.departure_velocities)


# Flights of a non-dimensional time sqrt(2 mu / s^3) tof above about 2e4 (s
# the semi-perimeter), where the zero-revolution root lies next to x = -1:
# (r1, r2, tof, max_revs).
LONG_FLIGHTS = [
    ((10000, 0, 0), (-3000, 9000, 500), 7e7, 40),
    ((7000, 0, 0), (0, 8000, 100), 1e9, 3),
    ((42164, 0, 0), (-30000, 30000, 500), 1e12, 3),
    # 355 degrees the long way (whose arc takes all but 1e-8 of a period).
    ((7000, 0, 0), (7000 * math.cos(6.2), 7000 * math.sin(6.2), 10), 1e10, 2),
    # Equal radii 2e-12 rad from 0 and from 360 degrees, a period next to
    # the time of flight: a branch whose count hangs on a few units of
    # rounding dropped its twin (7 solutions listed as 1), or every solver
    # refused the problem.
    (*at_angle(2e-12, 1.0, True, True), 1e5, 3),
    (*at_angle(2 * math.pi - 2e-12, 1.0, True, True), 1e5, 2),
    # A period of each count's second branch next to the time of flight on
    # the longest flights: solutions listed with fewer revolutions than
    # their place, then, with the count decided by a margin alone, none.
    ((7000.0, 0, 0), (9000 * math.cos(3.14), 9000 * math.sin(3.14), 1.0), 1e13, 3),
    # The zero-revolution solution failed that margin too, and took every
    # other solution with it.
    ((7000, 1000, -300), (-3000, -6500, 2000), 1e12, 2),
]


@pytest.mark.parametrize("r1, r2, tof, max_revs", LONG_FLIGHTS)
def test_long_flights_keep_every_solution(r1, r2, tof, max_revs):
    p1, p2 = Vector3(*r1), Vector3(*r2)
    problem = LambertProblem(p1, p2, tof, MU, True, max_revs)
    assert len(problem.departure_velocities) == 1 + 2 * max_revs
    assert xyz(lambert_omfes(p1, p2, tof)[0]) == xyz(problem.departure_velocities[0])
    # There the rounding of v1 alone moves the arrival by up to a tenth of a
    # km: each solution lands within what a change of 1e-12 in the departure
    # speed moves it, and makes the revolutions it is listed for.
    for i, d in enumerate(problem.departure_velocities):
        v = xyz(d)
        assert miss(r1, v, r2, tof) * p2.magnitude() <= moved(r1, v, tof, -1e-12)
        assert revolutions(r1, v, tof) == (i + 1) // 2


def test_solution_count_slot_and_collector_clearing():
    p = LambertProblem(A, B, 20000.0, MU, True, 5)
    count = slot(LambertProblem, 0, ctypes.c_ssize_t)
    assert count(p) == 7
    p.departure_velocities.append(p)  # a cycle the collector must break
    tp_clear(p)
    assert p.departure_velocities is None and p.arrival_velocities is None
    with pytest.raises(TypeError):
        count(p)
    gc.collect()


def test_solver_python_arguments():
    with pytest.raises(TypeError, match=r"lambert_omfes\(\) takes exactly 3 positional arguments \(4 given\)"):
        lambert_omfes(A, B, 600.0, True)
    with pytest.raises(TypeError, match=r"Argument 'r1' has incorrect type"):
        lambert_u(None, B, 600.0)
    with pytest.raises(TypeError, match="must be real number"):
        lambert_battin(A, B, "600")
    # Retrograde goes the other way round: the long way for this pair.
    v1, _ = lambert_u(A, B, 20000.0, False)
    assert v1.y < 0
    assert xyz(lambert_battin(A, B, 20000.0, prograde=False)[0]) == pytest.approx(xyz(v1))


ENTRY = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object, ctypes.c_double,
                          ctypes.c_int)
ENTRY5 = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object, ctypes.c_double,
                           ctypes.c_int, ctypes.c_int)


def test_entry_points():
    address, sig = capi(lambert, "lambert_omfes")
    assert sig == "PyObject* (Vector3*, Vector3*, double, int)"
    omfes = ENTRY(address)
    assert xyz(omfes(A, B, 3000.0, 1)[0]) == xyz(lambert_omfes(A, B, 3000.0)[0])
    with pytest.raises(TypeError, match="Argument 'r2' has incorrect type"):
        omfes(A, None, 3000.0, 1)
    for name, f in [("lambert_u", lambert_u), ("lambert_battin", lambert_battin)]:
        address, sig = capi(lambert, name)
        assert sig == "PyObject* (Vector3*, Vector3*, double, int, int)"
        entry = ENTRY5(address)
        assert xyz(entry(A, B, 20000.0, 0, 0)[1]) == xyz(f(A, B, 20000.0, False)[1])
    assert lambert.__test__ == {}


# ---- answers a double cannot carry -------------------------------------------
# One row per fault: (solver, r1, r2, tof, mu, prograde, max_revs, expected),
# expected the largest residual allowed for every listed solution or the
# refusal, with its reason. Every listed solution also makes the revolutions
# its place in the list stands for.

def scaled(k, r1=(7000.0, 1000.0, -300.0), r2=(-3000.0, -6500.0, 2000.0), tof=50000.0):
    """One problem at another scale: lengths times k, the time of flight times k^1.5."""
    return [c * k for c in r1], [c * k for c in r2], tof * k ** 1.5


def problem(r1, r2, tof, mu, prograde, max_revs):
    p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, max_revs)
    return p.departure_velocities


def battin(r1, r2, tof, mu, prograde, max_revs):
    return [lambert_battin(Vector3(*r1), Vector3(*r2), tof, prograde)[0]]


def universal(r1, r2, tof, mu, prograde, max_revs):
    return [lambert_u(Vector3(*r1), Vector3(*r2), tof, prograde)[0]]


def omfes(r1, r2, tof, mu, prograde, max_revs):
    return [lambert_omfes(Vector3(*r1), Vector3(*r2), tof)[0]]


A_, B_ = xyz(A), xyz(B)
RADIAL = "^no transfer orbit could be resolved: the orbit is so nearly radial"
# Long way round the centre in a split second, out of the plane of the axes:
# the transverse speed is below the rounding of the radial one in every
# component (they answered, off by 1.6 to 1.8 |r2|).
SWEPT_ROUND = [((4881.9718784713905, -1559.445092744971, 4753.265074299757),
                (-285.1150704734548, -516.447074000761, 1526.5898261148798),
                3.080514373011231e-12),
               ((-12481.516604831124, -3583.53643783571, -1504.7308603891686),
                (-453.5135551398477, 92.93866610533235, -2271.4824953791435),
                2.4953038440619894e-11)]
UNRESOLVED = [
    # Hyperbolas flown in a microsecond and less: the time equation cancelled
    # to NaN, which the fallback bisection took for a time below the target.
    ("hyperbola in 1e-8 s", problem, A_, B_, 1e-8, MU, True, 0, 1e-14),
    ("hyperbola in 1e-20 s", omfes, A_, B_, 1e-20, MU, True, 0, 1e-14),
    ("hyperbola 180.6 degrees, a million times as far, in 1e-9 s", problem,
     *at_angle(math.pi + 0.01, 1e6, False, True), 1e-9, MU, True, 0, 1e-14),
    # The same, refused by Battin's method as not reaching r2.
    ("Battin, hyperbola in 3e-10 s", battin, A_, B_, 3e-10, MU, True, 0, 1e-14),
    ("Battin, hyperbola at 179.4 degrees in 1e-12 s", battin,
     *at_angle(math.pi - 0.01, 2.0, False, True), 1e-12, MU, True, 0, 1e-14),
    # Flights so long that the zero-revolution root lies within a few units
    # of rounding of x = -1, or that rounding decides the revolutions made.
    ("an unbound orbit for 1e28 s", problem, A_, B_, 1e28, MU, True, 0, TOO_LONG),
    ("universal variables, 1e28 s", universal, A_, B_, 1e28, MU, True, 0, TOO_LONG),
    ("six solutions listed for 3e26 s", problem, (7000.0, 0, 0),
     (7000 * math.cos(6.2), 7000 * math.sin(6.2), 10.0), 3.16e26, MU, True, 3, TOO_LONG),
    # Positions of 1e-102 km and beyond 1e102 km, gravitational parameters
    # near the ends of a double: the non-dimensional time overflowed,
    # underflowed or lost its digits.
    ("7e-102 km", problem, *scaled(1e-105), MU, True, 0, 1e-11),
    ("Battin, 7e-102 km", battin, *scaled(1e-105), MU, True, 0, 1e-11),
    ("Battin, 7e102 km", battin, *scaled(1e100), MU, True, 0, 1e-11),
    ("perpendicular at 1e-160 km", omfes, *scaled(1e-164, A_, (0.0, 8000.0, 0.0), 5000.0), MU,
     True, 0, 1e-14),
    ("mu 1e305", problem, A_, B_, 3e-146, 1e305, True, 0, 1e-11),
    ("mu 4e-305", problem, A_, B_, 1e160, 4e-305, True, 0, 1e-11),
    # Flights so fast that they are straight lines: the squares of their
    # speeds overflowed in the check that the velocities make one conic.
    ("7e120 km in an hour", problem, *scaled(1e120, A_, B_)[:2], 3600.0, MU, True, 0, 1e-15),
    ("Battin, 7e130 km in an hour", battin, *scaled(1e130, A_, B_)[:2], 3600.0, MU, True, 0,
     1e-15),
    ("mu 1e-310", problem, A_, B_, 3600.0, 1e-310, True, 0, 1e-15),
    # A minute and more, where the rounding of v1 alone moves the arrival
    # by more than 1e-9 |r2|: Battin's method answered, off by 2e-8 |r2|.
    ("Battin, three years from low orbit", battin, A_, B_, 1e8, MU, True, 0, ROUNDING),
    ("long way round in 3e-12 s, inclined", problem, *SWEPT_ROUND[0], MU, True, 0, RADIAL),
    ("long way round in 2.5e-11 s, inclined", omfes, *SWEPT_ROUND[1], MU, True, 0, RADIAL),
    # 270 degrees in a millisecond (Battin's method answered, off by 8e-5 |r2|),
    # and the same problem in the plane of the axes, where the components
    # keep the transverse speed apart.
    ("Battin, 270 degrees in 1e-3 s, inclined", battin,
     *at_angle(math.pi / 2, 8 / 7, True, False), 1e-3, MU, True, 0, RADIAL),
    ("270 degrees in 1e-3 s, equator", problem, *at_angle(math.pi / 2, 8 / 7, False, False), 1e-3,
     MU, True, 0, 1e-14),
    # Battin's answers within 1e-9 |r2| that it refused, saying the rounding
    # of a velocity alone could move the arrival farther (two units of
    # rounding in each component move it by less than 3e-10 |r2|).
    ("Battin, 100 days", battin, (1004.7543223045024, -2555.73270659965, -7009.287947490543),
     (8358.570454014029, -11409.83602192783, -22471.39522801004), 8771621.617157253, MU, True, 0,
     1e-9),
    ("Battin, 24 days", battin, (4649.833870946106, 15581.86857704189, -28710.460356795422),
     (-537.4317148623109, -1207.2197412641738, 1492.1121658332459), 2050708.6673390253, MU, True,
     0, 1e-9),
    # Universal variables next to 180 degrees with unequal radii: cos(dnu / 2)
    # lost its digits to 1 - (1 - cos(dnu / 2)).
    ("universal variables, 180.6 degrees, a million times as far", universal,
     *at_angle(math.pi + 0.01, 1e6, True, True), 5000.0, MU, True, 0, 1e-9),
    # Where its time equation cannot be trusted, universal variables say so
    # (they answered off by 6e-4 |r2|).
    ("universal variables, fast, 180 degrees and 1e-5, a thousand times as far", universal,
     *at_angle(math.pi + 1e-5, 1e3, True, False), 1e-3, MU, False, 0,
     "^the universal-variable method gave up"),
]


@pytest.mark.parametrize("solver, r1, r2, tof, mu, prograde, max_revs, expected",
                         [row[1:] for row in UNRESOLVED], ids=[row[0] for row in UNRESOLVED])
def test_answers_land_and_make_their_revolutions_or_say_why_not(solver, r1, r2, tof, mu,
                                                                prograde, max_revs, expected):
    if isinstance(expected, str):
        with pytest.raises(ValueError, match=expected):
            solver(r1, r2, tof, mu, prograde, max_revs)
        return
    velocities = solver(r1, r2, tof, mu, prograde, max_revs)
    for i, v in enumerate(velocities):
        assert miss(r1, xyz(v), r2, tof, mu) <= expected
        assert revolutions(r1, xyz(v), tof, mu) == (i + 1) // 2
