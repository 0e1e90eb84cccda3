"""Record constructors against Vector3's, the package's hand-written
constructor of the same shape (three optional doubles), for the same number
of arguments. LLH has Vector3's layout; a satellite state (a double and two
vectors) is a garbage-collected record holding objects.
Run: python bench/records.py

Every line prints ours / peer: the record's time divided by Vector3's for the
same number and form of arguments; lower is faster for us (goal: 1.3 or
less)."""
import _ctimer
import _report

from vexlib.vector3 import Vector3
from vorn.data.llh import LLH
from vorn.data.elements.orbit_snapshot import ECI_Date
from vorn.data.pos_vel_llh import PosVelLLH

p = v = Vector3()

CASES = [
    ("keywords", "LLH(latitude=1.0, longitude=2.0, height=3.0)", "Vector3(x=1.0, y=2.0, z=3.0)"),
    ("positional", "LLH(1.0, 2.0, 3.0)", "Vector3(1.0, 2.0, 3.0)"),
    ("no arguments", "LLH()", "Vector3()"),
    ("arguments ignored", "PosVelLLH()", "Vector3()"),
    ("state, positional", "ECI_Date(1.0, p, v)", "Vector3(1.0, 2.0, 3.0)"),
    ("state, keywords", "ECI_Date(time=1.0, pos=p, vel=v)", "Vector3(x=1.0, y=2.0, z=3.0)"),
]


def best_ns(ours, peer):
    """Best times of the two, timed in alternation so that a busy machine
    slows both alike."""
    return _ctimer.interleaved([lambda s=s: _ctimer.best(s, repeat=1, globals=globals())
                                for s in (ours, peer)], rounds=15)


def main():
    rows = []
    for name, ours, peer in CASES:
        a, b = best_ns(ours, peer)
        rows.append((f"{name}: {ours}", a, peer, b))
    _report.table(rows)


if __name__ == "__main__":
    main()
