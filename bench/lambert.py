"""LambertProblem against pykep's Lambert solver on the same problems: one
zero-revolution transfer and one with up to five revolutions (eleven
solutions). Each side solves on construction and hands back its two velocity
sequences (ours: lists of Vector3; pykep: lists of lists). Run:
python bench/lambert.py

pykep's package import may fail on a missing data file; its compiled core,
which holds the solver, is loaded on its own (tests/support/kepler.py).

Ratios are ours / peer: lower is faster for us.
"""
import math
import os
import sys
import timeit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

import _report  # noqa: E402
from support.kepler import MU, pykep  # noqa: E402
from vexlib.vector3 import Vector3  # noqa: E402
from vorn.astro.lambert_pykep import LambertProblem  # noqa: E402

PROBLEMS = {  # name: r1, r2, time of flight (s), most revolutions
    "zero revolutions (Curtis 5.2)": ((5000.0, 10000.0, 2100.0), (-14600.0, 2500.0, 7000.0),
                                      3600.0, 0),
    "up to five revolutions": ((7000.0, 1000.0, -300.0), (-3000.0, -6500.0, 2000.0),
                               50000.0, 5),
}


def ours(r1, r2, tof, revs):
    p = LambertProblem(r1, r2, tof, MU, True, revs)
    return p.departure_velocities, p.arrival_velocities


def peer(r1, r2, tof, revs):
    p = pykep.lambert_problem(r1, r2, tof, MU, False, revs)
    return p.v0, p.v1


def best_us(fn, args, number=5000, repeat=7):
    t = min(timeit.repeat(lambda: fn(*args), number=number, repeat=repeat))
    return t / number * 1e6


def main():
    if pykep is None:
        _report.note("pykep's compiled core does not load: nothing to compare against")
        return
    rows = []
    for name, (r1, r2, tof, revs) in PROBLEMS.items():
        mine = (Vector3(*r1), Vector3(*r2), tof, revs)
        theirs = (list(r1), list(r2), tof, revs)
        a, b = ours(*mine), peer(*theirs)
        assert len(a[0]) == len(b[0]) == 1 + 2 * revs
        assert all(math.isclose(x, y, abs_tol=1e-9)
                   for u, w in zip(a[0], b[0]) for x, y in zip((u.x, u.y, u.z), w))
        rows.append((f"{name}: LambertProblem", best_us(ours, mine), "pykep lambert_problem",
                     best_us(peer, theirs)))
    _report.table(rows, unit="us")


if __name__ == "__main__":
    main()
