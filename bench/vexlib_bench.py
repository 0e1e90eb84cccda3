"""Vector3 against a plain Python class and a 3-element numpy array:
construction, reading x, and transform. Run: python bench/vexlib_bench.py

The method-table slots are timed from C (see _ctimer.py), as native callers
use them: on the exact class, and on a Python subclass without an override,
where the dispatch flag 0 makes the slot look for one.

Ratios are ours / peer: lower is faster for us.
"""
import functools
import math

import numpy as np

import _ctimer
import _report
from vexlib.matrix4 import Matrix4
from vexlib.vector3 import Vector3


class Plain:
    __slots__ = ("x", "y", "z")

    def __init__(self, x=0.0, y=0.0, z=0.0):
        self.x, self.y, self.z = x, y, z

    def transform(self, m):
        x, y, z = self.x, self.y, self.z
        return Plain(x * m[0] + y * m[4] + z * m[8],
                     x * m[1] + y * m[5] + z * m[9],
                     x * m[2] + y * m[6] + z * m[10])


class Sub(Vector3):
    pass


m = Matrix4.create_rotation_z(0.3)
plain_m = list(m.m)
np_m = np.asarray(m.m).reshape(4, 4)[:3, :3].copy()
v, p, a = Vector3(1.0, 2.0, 3.0), Plain(1.0, 2.0, 3.0), np.array([1.0, 2.0, 3.0])
s = Sub(1.0, 2.0, 3.0)
array = np.array

CASES = {  # operation: Vector3's statement, then the peers'
    "construct": {"Vector3": "Vector3(1.0, 2.0, 3.0)", "plain": "Plain(1.0, 2.0, 3.0)",
                  "numpy": "array([1.0, 2.0, 3.0])"},
    "read x": {"Vector3": "v.x", "plain": "p.x", "numpy": "a[0]"},
    "transform": {"Vector3": "v.transform(m)", "plain": "p.transform(plain_m)",
                  "numpy": "a @ np_m"},
}


def main():
    assert math.isclose(v.transform(m).x, p.transform(plain_m).x)
    assert math.isclose((a @ np_m)[0], v.transform(m).x)
    c = _ctimer.native()
    best_ns = functools.partial(_ctimer.best, globals=globals())
    rows = []
    for op, stmts in CASES.items():
        ours = best_ns(stmts["Vector3"])
        for peer, stmt in stmts.items():
            if peer != "Vector3":
                rows.append((f"{op}: Vector3", ours, peer, best_ns(stmt)))
    transform, magnitude = _ctimer.slot_address(Vector3, 12), _ctimer.slot_address(Vector3, 1)
    for name, loop, address, args in [("transform", c.loop_obj_obj_flag, transform, (m,)),
                                      ("magnitude", c.loop_double_flag, magnitude, ())]:
        exact = _ctimer.best(loop, address, v, *args, 0)
        rows.append((f"slot {name} from C, subclass, flag 0", _ctimer.best(loop, address, s, *args, 0),
                     "exact Vector3, flag 0", exact))
        rows.append((f"slot {name} from C, exact Vector3", exact, f"Python v.{name}(...)",
                     best_ns(f"v.{name}({'m' if args else ''})")))
    _report.table(rows)


if __name__ == "__main__":
    main()
