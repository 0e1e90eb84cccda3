"""LambertProblem against pykep's Lambert solver on one transfer of about
four and a half days in low orbit, asking each for up to 0, 1, 5, 10 and 40
revolutions (1, 3, 11, 21 and 81 solutions). Run: python bench/lambert.py

Two rows per count. "solve": construction alone, which is all a caller that
keeps the object for later pays up front (ours makes its two lists of Vector3
there; pykep keeps C++ arrays and converts them on each read). "solve and
read": construction, then both velocity sequences read once (pykep's v0 and
v1 build new lists of lists).

Both sides are called from C (bench/_ctimer.py), taking turns over nine
rounds; each figure is the best round. The last line gives what one more
solution costs on each side: the difference between 40 revolutions and none,
over the 80 solutions between them.

pykep's package import may fail on a missing data file; its compiled core,
which holds the solver, is loaded on its own (tests/support/kepler.py).
Ratios are ours / peer: lower is faster for us.
"""
import functools
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

import _ctimer  # noqa: E402
import _report  # noqa: E402
from support.kepler import MU, PYKEP_MISSING, pykep  # noqa: E402
from vexlib.vector3 import Vector3  # noqa: E402
from vorn.astro.lambert_pykep import LambertProblem  # noqa: E402

R1, R2 = (7000.0, 1000.0, -300.0), (-3000.0, -6500.0, 2000.0)  # km
TOF = 400000.0  # s: more than forty revolutions fit
REVOLUTIONS = [0, 1, 5, 10, 40]
CALLS = 200_000  # solutions solved per round and measure


def read_ours(solve):
    p = solve()
    return p.departure_velocities, p.arrival_velocities


def read_peer(solve):
    p = solve()
    return p.v0, p.v1


def check(ours, peer, revs):
    """Both sides find the same solutions, in the same order."""
    mine, theirs = read_ours(ours), read_peer(peer)
    assert len(mine[0]) == len(theirs[0]) == 1 + 2 * revs
    for ours_list, peer_list in zip(mine, theirs):
        for v, w in zip(ours_list, peer_list):
            assert all(math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-9)
                       for a, b in zip((v.x, v.y, v.z), w))


def main():
    if pykep is None:
        _report.note(f"{PYKEP_MISSING}: nothing to compare against")
        return
    loop = _ctimer.native().loop_call
    r1, r2 = Vector3(*R1), Vector3(*R2)
    rows, measures = [], []
    for revs in REVOLUTIONS:
        ours = functools.partial(LambertProblem, r1, r2, TOF, MU, True, revs)
        peer = functools.partial(pykep.lambert_problem, list(R1), list(R2), TOF, MU, False, revs)
        check(ours, peer, revs)
        count = CALLS // (1 + 2 * revs)
        for what, fns in [("solve", (ours, peer)),
                          ("solve and read", (functools.partial(read_ours, ours),
                                              functools.partial(read_peer, peer)))]:
            rows.append((revs, what))
            measures += [lambda f=f, n=count: loop(f, n) for f in fns]
    times = _ctimer.interleaved(measures, rounds=9)
    best = {row: (times[2 * i], times[2 * i + 1]) for i, row in enumerate(rows)}
    _report.table([(f"up to {revs} revolutions ({1 + 2 * revs} found): {what}", ours, "pykep",
                    peer) for (revs, what), (ours, peer) in best.items()])
    (ours_0, peer_0), (ours_40, peer_40) = best[0, "solve"], best[40, "solve"]
    _report.note(f"one more solution: ours {(ours_40 - ours_0) / 80:.0f} ns, "
                 f"pykep {(peer_40 - peer_0) / 80:.0f} ns")

if __name__ == "__main__":
    main()
