"""Maneuver planning: the burn records, the three planners on published
Lambert cases (flown with an independent Kepler propagator), their printed
lines, argument checking in its order, and the native entry points."""
import ctypes
import gc
import math
import pickle

import pytest

from support import capi, tp_clear
from support.kepler import MU, propagate
from vexlib.vector3 import Vector3
from vorn.astro import maneuver
from vorn.astro.lambert_pykep import LambertProblem
from vorn.astro.maneuver import (LambertMultiRevResult, SatBurn, plan_lambert,
                                 plan_lambert_omfes, plan_lambert_pykep)
from vorn.data.elements.orbit_snapshot import ECI_Date, ECI_J2K, ECR


def xyz(v):
    return [v.x, v.y, v.z]


def plus(a, b):
    return [p + q for p, q in zip(xyz(a), xyz(b))]


# Curtis example 5.2: r1, r2, tof (s) and the published departure velocity.
R1, R2, TOF = Vector3(5000, 10000, 2100), Vector3(-14600, 2500, 7000), 3600.0
V1_CURTIS = [-5.9925, 1.9254, 3.2456]
V_START, V_END = Vector3(-6.0, 2.0, 3.0), Vector3(-3.0, -4.0, -0.5)
DAY0 = 25000.25  # days since 1950


def states(tof=TOF):
    return ECI_Date(DAY0, R1, V_START), ECI_Date(DAY0 + tof / 86400.0, R2, V_END)


# ---- records ---------------------------------------------------------------

def test_sat_burn_construction_and_shared_default():
    a, b = SatBurn(), SatBurn()
    assert a.time == 0.0 and type(a.delta_v) is Vector3
    assert a.delta_v is b.delta_v  # one shared default, never copied
    v = Vector3(1, 2, 3)
    burn = SatBurn(2.5, v)
    assert burn.time == 2.5 and burn.delta_v is v
    assert SatBurn(delta_v=v, time=3).time == 3.0
    assert SatBurn(1.0, None).delta_v is None
    with pytest.raises(AttributeError):
        burn.time = 1.0
    with pytest.raises(AttributeError):
        del burn.delta_v


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((1.0, Vector3(), 3), {}, TypeError,
     r"^__cinit__\(\) takes at most 2 positional arguments \(3 given\)$"),
    (("soon", (1, 2, 3)), {}, TypeError, "must be real number"),  # time converted first
    ((1.0, (1, 2, 3)), {}, TypeError,
     r"^Argument 'delta_v' has incorrect type \(expected vexlib.vector3.Vector3, got tuple\)$"),
    ((), {"dv": None}, TypeError, r"^__cinit__\(\) got an unexpected keyword argument 'dv'$"),
    ((1.0,), {"time": 2.0}, TypeError,
     r"^__cinit__\(\) got multiple values for keyword argument 'time'$"),
])
def test_sat_burn_argument_errors(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        SatBurn(*args, **kwargs)


def test_result_records():
    r = LambertMultiRevResult(1, 2, key=3)
    assert r.burns == [] and r.burns is r.burns
    assert LambertMultiRevResult().burns is not r.burns
    for obj in (r, SatBurn()):
        with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
            pickle.dumps(obj)
    # Both are collected through their one object field; clearing leaves None.
    r.burns.append(r)
    burn = SatBurn(0.0, Vector3())
    tp_clear(r)
    tp_clear(burn)
    assert r.burns is None and burn.delta_v is None
    gc.collect()


# ---- plan_lambert ------------------------------------------------------------

def test_plan_lambert_turns_every_solution_into_a_burn_pair(capsys):
    r1, r2 = Vector3(7000, 1000, -300), Vector3(-3000, -6500, 2000)
    v0, v9 = Vector3(1, 7, 0), Vector3(-6, -2, 1)
    result = plan_lambert(r1, v0, 100.0, r2, v9, 50000.0)
    # Defaults: prograde, at most 10 revolutions.
    problem = LambertProblem(r1, r2, 50000.0, MU, True, 10)
    assert len(result.burns) == len(problem.departure_velocities) == 17
    for (first, second), dep, arr in zip(result.burns, problem.departure_velocities,
                                         problem.arrival_velocities):
        assert (first.time, second.time) == (100.0, 50100.0)
        assert xyz(first.delta_v) == pytest.approx([a - b for a, b in zip(xyz(dep), xyz(v0))])
        assert xyz(second.delta_v) == pytest.approx([a - b for a, b in zip(xyz(v9), xyz(arr))])
        # The departure burn puts the craft on a transfer that reaches r2.
        end = propagate(xyz(r1), plus(v0, first.delta_v), 50000.0)
        assert math.dist(end, xyz(r2)) < 1e-3
    assert capsys.readouterr().out == ""

    retro = plan_lambert(r1, v0, 0.0, r2, v9, 50000.0, is_prograde=0, max_revs=2.7)
    expect = LambertProblem(r1, r2, 50000.0, MU, False, 2).departure_velocities
    assert len(retro.burns) == len(expect) == 5
    assert [xyz(b[0].delta_v) for b in retro.burns] == [
        pytest.approx([a - b for a, b in zip(xyz(d), xyz(v0))]) for d in expect]


def test_plan_lambert_published_case():
    (first, second), = plan_lambert(R1, V_START, 0.0, R2, V_END, TOF).burns
    assert plus(V_START, first.delta_v) == pytest.approx(V1_CURTIS, abs=4e-4)


V = Vector3()


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((V,) * 5, {}, TypeError, r"^plan_lambert\(\) takes at least 6 positional arguments \(5 given\)$"),
    ((V, V, 1.0, V, V, 1.0, True, 3, 0), {}, TypeError,
     r"^plan_lambert\(\) takes at most 8 positional arguments \(9 given\)$"),
    ((V, V, 1.0, V, V), {"max_revs": 1}, TypeError,
     r"^plan_lambert\(\) takes at least 6 positional arguments \(5 given\)$"),
    ((V, V, 1.0, V, V, 1.0), {"revs": 1}, TypeError,
     r"^plan_lambert\(\) got an unexpected keyword argument 'revs'$"),
    ((V, V, 1.0, V, V, 1.0), {"time_sec": 1}, TypeError,
     r"^plan_lambert\(\) got multiple values for keyword argument 'time_sec'$"),
    # Numbers are converted before any vector is tested, in parameter order.
    ((None, None, "t", None, None, None), {}, TypeError, "must be real number, not str"),
    ((None, None, 1.0, None, None, "dt"), {}, TypeError, "must be real number, not str"),
    ((None, None, 1.0, None, None, 1.0, True, "x"), {}, TypeError, "^an integer is required$"),
    ((None, None, 1.0, None, None, 1.0, True, 2 ** 31), {}, OverflowError, "too large"),
    ((V, None, 1.0, None, None, 1.0), {}, TypeError,
     r"^Argument 'v_initial' has incorrect type \(expected vexlib.vector3.Vector3, got NoneType\)$"),
    ((V, V, 1.0, V, (0, 0, 0), 1.0), {}, TypeError, r"^Argument 'v_final' has incorrect type"),
])
def test_plan_lambert_argument_errors(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        plan_lambert(*args, **kwargs)


# ---- plan_lambert_omfes and plan_lambert_pykep -----------------------------

def burn_line(label, burn):
    v = burn.delta_v
    return f"{label} {v.x} {v.y} {v.z} {v.magnitude()}"


@pytest.mark.parametrize("plan", [plan_lambert_omfes, plan_lambert_pykep])
def test_state_planners_published_case_and_lines(plan, capsys):
    start, end = states()
    first, second = plan(start, end)
    assert (first.time, second.time) == (start.time, end.time)
    v_dep = plus(V_START, first.delta_v)
    assert v_dep == pytest.approx(V1_CURTIS, abs=4e-4)
    assert math.dist(propagate(xyz(R1), v_dep, TOF), xyz(R2)) < 1e-3
    lines = capsys.readouterr().out.splitlines()
    expected = [burn_line("Burn1:", first), burn_line("Burn2:", second)]
    if plan is plan_lambert_pykep:
        expected.insert(0, "# OF ITERS AVAILABLE: 1")
    assert lines == expected


def test_pykep_planner_counts_up_to_five_revolutions_and_takes_the_first(capsys):
    r1, r2 = Vector3(7000, 1000, -300), Vector3(-3000, -6500, 2000)
    start = ECI_Date(DAY0, r1, Vector3(1, 7, 0))
    end = ECI_Date(DAY0 + 50000.0 / 86400, r2, Vector3(-6, -2, 1))
    first, _ = plan_lambert_pykep(start, end)
    count = len(LambertProblem(r1, r2, (end.time - start.time) * 86400.0, MU, True, 5)
                .departure_velocities)
    assert count == 11
    assert capsys.readouterr().out.splitlines()[0] == f"# OF ITERS AVAILABLE: {count}"
    (zero_rev, _), = plan_lambert(r1, start.vel, 0.0, r2, end.vel, 50000.0, True, 0).burns
    assert xyz(first.delta_v) == pytest.approx(xyz(zero_rev.delta_v))


def test_planners_plan_long_flights(capsys):
    # Over two years at 10,000 km: 81 solutions, the first of zero
    # revolutions, whose time equation is solved next to its end at x = -1.
    r1, r2, tof = Vector3(10000, 0, 0), Vector3(-3000, 9000, 500), 7e7
    v0, v9 = Vector3(0, 6, 0), Vector3(-5, -2, 0)
    burns = plan_lambert(r1, v0, 0.0, r2, v9, tof, True, 40).burns
    problem = LambertProblem(r1, r2, tof, MU, True, 40)
    assert len(burns) == len(problem.departure_velocities) == 81
    start, end = ECI_Date(DAY0, r1, v0), ECI_Date(DAY0 + tof / 86400, r2, v9)
    for plan in (plan_lambert_omfes, plan_lambert_pykep):
        first, _ = plan(start, end)
        assert xyz(first.delta_v) == pytest.approx(xyz(burns[0][0].delta_v), abs=1e-9)
    assert capsys.readouterr().out.splitlines()[2] == "# OF ITERS AVAILABLE: 11"


def test_burn_example_line(capsys):
    class Sideways(ECI_Date):
        # Any object with a Python-level subtract serves as end.vel.
        @property
        def vel(self):
            class Fixed:
                def subtract(self, other):
                    return Vector3(3.0, 4.0, 0.0)
            return Fixed()

    start, end = states()
    end = Sideways(end.time, end.pos, end.vel)
    _, second = plan_lambert_omfes(start, end)
    assert xyz(second.delta_v) == [3.0, 4.0, 0.0]
    assert capsys.readouterr().out.splitlines()[1] == "Burn2: 3.0 4.0 0.0 5.0"


@pytest.mark.parametrize("plan", [plan_lambert_omfes, plan_lambert_pykep])
def test_state_planner_errors(plan, capsys):
    start, end = states()
    name = plan.__name__
    with pytest.raises(TypeError, match=rf"^{name}\(\) takes exactly 2 positional arguments \(1 given\)$"):
        plan(start)
    with pytest.raises(TypeError, match=rf"^{name}\(\) got an unexpected keyword argument 'stop'$"):
        plan(start, end, stop=1)
    with pytest.raises(TypeError, match=r"^Argument 'start' has incorrect type \(expected "
                                        r"vorn.data.elements.orbit_snapshot.ECI_Date, got "
                                        r"vorn.data.elements.orbit_snapshot.ECI_J2K\)$"):
        plan(ECI_J2K(start.time, start.pos, start.vel), end)
    with pytest.raises(TypeError, match="^Argument 'end' has incorrect type"):
        plan(start, ECR(end.time, end.pos, end.vel))
    # None passes the type test and fails on its first attribute, before any solver.
    with pytest.raises(AttributeError, match="'NoneType' object has no attribute 'time'"):
        plan(start, None)
    # A negative time of flight reaches the solver unchanged, which refuses it.
    with pytest.raises(ValueError, match="time of flight must be positive"):
        plan(end, start)
    # A state without a velocity: refused when its velocity is needed.
    with pytest.raises(TypeError, match="^Cannot convert NoneType to vexlib.vector3.Vector3$"):
        plan(ECI_Date(start.time, start.pos, None), end)
    assert capsys.readouterr().out.count("Burn") == 0


def test_state_planner_position_errors():
    start, end = states()
    bare = ECI_Date(end.time, None, end.vel)
    with pytest.raises(TypeError, match="^Cannot convert NoneType to vexlib.vector3.Vector3$"):
        plan_lambert_omfes(start, bare)
    with pytest.raises(TypeError, match=r"^Argument 'r2' has incorrect type"):
        plan_lambert_pykep(start, bare)


def test_lines_printed_before_a_failure_stay_printed(capsys):
    class NoChange(ECI_Date):
        @property
        def vel(self):
            class Null:
                def subtract(self, other):
                    return None
            return Null()

    start, end = states()
    with pytest.raises(AttributeError, match="'NoneType' object has no attribute 'x'"):
        plan_lambert_pykep(start, NoChange(end.time, end.pos, end.vel))
    out = capsys.readouterr().out.splitlines()
    assert [line.split()[0] for line in out] == ["#", "Burn1:"]


# ---- native entry points ----------------------------------------------------

class OptionalArgs(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("is_prograde", ctypes.c_int), ("max_revs", ctypes.c_int)]


PLAN_LAMBERT = ctypes.PYFUNCTYPE(ctypes.py_object, *[ctypes.py_object] * 2, ctypes.c_double,
                                 *[ctypes.py_object] * 2, ctypes.c_double, ctypes.c_int,
                                 ctypes.POINTER(OptionalArgs))
PLAN_STATES = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object, ctypes.c_int)


def test_entry_points():
    address, sig = capi(maneuver, "plan_lambert")
    assert sig == ("PyObject* (Vector3*, Vector3*, double, Vector3*, Vector3*, double, int, "
                   "plan_lambert_args*)")
    entry = PLAN_LAMBERT(address)
    r1, r2, v = Vector3(7000, 1000, -300), Vector3(-3000, -6500, 2000), Vector3(1, 7, 0)
    # Null optional arguments: prograde, ten revolutions.
    assert len(entry(r1, v, 0.0, r2, v, 50000.0, 0, None).burns) == 17
    retro = entry(r1, v, 0.0, r2, v, 50000.0, 0, ctypes.byref(OptionalArgs(1, 0, 99)))
    expect = LambertProblem(r1, r2, 50000.0, MU, False, 10).departure_velocities
    assert [xyz(b[0].delta_v) for b in retro.burns] == [
        pytest.approx([a - b for a, b in zip(xyz(d), xyz(v))]) for d in expect]
    assert len(entry(r1, v, 0.0, r2, v, 50000.0, 0, ctypes.byref(OptionalArgs(2, 1, 1))).burns) == 3
    with pytest.raises(TypeError, match="Argument 'v_final' has incorrect type"):
        entry(r1, v, 0.0, r2, None, 50000.0, 0, None)
    for name, plan in [("plan_lambert_omfes", plan_lambert_omfes),
                       ("plan_lambert_pykep", plan_lambert_pykep)]:
        address, sig = capi(maneuver, name)
        assert sig == "PyObject* (ECI_Date*, ECI_Date*, int)"
        first, _ = PLAN_STATES(address)(*states(), 0)
        assert xyz(first.delta_v) == xyz(plan(*states())[0].delta_v)
        with pytest.raises(TypeError, match="^Argument 'end' has incorrect type"):
            PLAN_STATES(address)(states()[0], r1, 0)
    assert maneuver.__test__ == {}
