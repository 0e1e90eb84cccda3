"""Vector3 against a plain Python class and a 3-element numpy array:
construction, reading x, and transform. Run: python bench/vexlib_bench.py

`transform` is timed three ways for Vector3: the Python method (which runs
the table's body), the table slot itself called through ctypes with the
dispatch flag 0 (ctypes adds its own call cost), and the same slot on a
Python subclass, where the flag makes it look for an override."""
import ctypes
import math
import os
import sys
import timeit

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from support import slot  # noqa: E402
from vexlib.matrix4 import Matrix4  # noqa: E402
from vexlib.vector3 import Vector3  # noqa: E402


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
transform_slot = slot(Vector3, 12, ctypes.py_object, ctypes.py_object, ctypes.c_int)
array = np.array

CASES = {
    "construct": {"Vector3": "Vector3(1.0, 2.0, 3.0)", "plain": "Plain(1.0, 2.0, 3.0)",
                  "numpy": "array([1.0, 2.0, 3.0])"},
    "read x": {"Vector3": "v.x", "plain": "p.x", "numpy": "a[0]"},
    "transform": {"Vector3": "v.transform(m)", "plain": "p.transform(plain_m)",
                  "numpy": "a @ np_m"},
    "transform (slot via ctypes)": {"Vector3": "transform_slot(v, m, 0)",
                                    "subclass": "transform_slot(s, m, 0)"},
}


def best_ns(stmt, number=200_000, repeat=7):
    t = min(timeit.repeat(stmt, globals=globals(), number=number, repeat=repeat))
    return t / number * 1e9


def main():
    assert math.isclose(v.transform(m).x, p.transform(plain_m).x)
    assert math.isclose((a @ np_m)[0], v.transform(m).x)
    print(f"{'operation':30} {'peer':9} {'ns/op':>8} {'peer / Vector3':>15}")
    for op, stmts in CASES.items():
        base = best_ns(stmts["Vector3"])
        for peer, stmt in stmts.items():
            ns = base if peer == "Vector3" else best_ns(stmt)
            print(f"{op:30} {peer:9} {ns:8.1f} {ns / base:15.2f}")


if __name__ == "__main__":
    main()
