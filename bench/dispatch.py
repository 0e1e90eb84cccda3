"""What override dispatch costs a Python subclass that does not override.

A flagged method-table slot called with flag 0 on an instance of a Python
subclass looks for an override; on the exact class it pays one flags test.
Each row times the same slot from C (see _ctimer.py) on a subclass instance
and on an exact instance, taking turns; the difference is the dispatch cost.
Goals: at most 5 ns for the service slot; keys and vectors no slower than
before the lookup went through the public C API only.

Two more rows show what the lookup does to an instance: the slot on a
subclass instance that has attributes of its own, and reading an attribute of
such an instance after slots were called on it, against an instance that no
slot was called on. From 3.11 the public C API reaches an instance's
attributes only through its attribute dict, which the lookup makes when the
instance has none; an interpreter that kept the attributes without a dict
would read them more slowly once it is made.

    python bench/dispatch.py                     # this interpreter
    python bench/dispatch.py PY1 PY2 ...         # each interpreter in turn, one table
"""
import json
import os
import subprocess
import sys
import timeit

import _ctimer
import _report

ROUNDS = 5


def interleaved(measures, rounds=ROUNDS):
    """The fastest of several rounds of each measure, the measures taking
    turns, so that a busy machine weighs on all of them alike."""
    best_of = [float("inf")] * len(measures)
    for _ in range(rounds):
        for i, measure in enumerate(measures):
            best_of[i] = min(best_of[i], measure())
    return best_of


def measure():
    """(row name, subclass ns, exact ns) for this interpreter."""
    import vorn.standin
    from vexlib.matrix4 import Matrix4
    from vexlib.vector3 import Vector3
    from vorn.data.keys.sighting_tag import ObsKey
    from vorn.services._earth_model_service import _EnvConstService
    from vorn.services.env_const_service import EnvConstService
    from vorn.services.services import Services

    class PlainService(_EnvConstService):
        pass

    class SubKey(ObsKey):
        pass

    class Sub(Vector3):
        pass

    c = _ctimer.native()
    best = lambda loop, *args: (lambda: _ctimer.best(loop, *args, number=200_000, repeat=3))
    m = Matrix4.create_rotation_z(0.3)
    v, s = Vector3(1.0, 2.0, 3.0), Sub(1.0, 2.0, 3.0)
    with_attrs = Sub(1.0, 2.0, 3.0)
    with_attrs.label, with_attrs.weight = "probe", 2.0
    untouched = Sub(1.0, 2.0, 3.0)
    untouched.label, untouched.weight = "probe", 2.0
    transform, magnitude = _ctimer.slot_address(Vector3, 12), _ctimer.slot_address(Vector3, 1)
    verify = _ctimer.slot_address(ObsKey, 1)
    geo_idx = _ctimer.slot_address(_EnvConstService, 9)

    Services().initialize(vorn.standin.FOLDER)
    try:
        exact_service, facade, sub_service = _EnvConstService(), EnvConstService(), PlainService()
        pairs = [
            ("service slot EnvGetGeoIdx", best(c.loop_i32_flag, geo_idx, sub_service, 0),
             best(c.loop_i32_flag, geo_idx, exact_service, 0)),
            ("service slot, EnvConstService facade", best(c.loop_i32_flag, geo_idx, facade, 0),
             best(c.loop_i32_flag, geo_idx, exact_service, 0)),
            ("key slot set_key_and_verify", best(c.loop_obj_i64_flag, verify, SubKey(), 42, 0),
             best(c.loop_obj_i64_flag, verify, ObsKey(), 42, 0)),
            ("vector slot magnitude", best(c.loop_double_flag, magnitude, s, 0),
             best(c.loop_double_flag, magnitude, v, 0)),
            ("vector slot transform", best(c.loop_obj_obj_flag, transform, s, m, 0),
             best(c.loop_obj_obj_flag, transform, v, m, 0)),
            ("magnitude, subclass instance with attributes",
             best(c.loop_double_flag, magnitude, with_attrs, 0),
             best(c.loop_double_flag, magnitude, v, 0)),
        ]
        flat = interleaved([f for _, sub, exact in pairs for f in (sub, exact)])
    finally:
        Services().deinitialize()
    rows = [(name, flat[2 * i], flat[2 * i + 1]) for i, (name, _, _) in enumerate(pairs)]

    read = lambda o: (lambda: min(timeit.repeat("o.label; o.weight; o.label; o.weight",
                                                globals={"o": o}, number=200_000, repeat=3))
                      / 800_000 * 1e9)
    after, before = interleaved([read(with_attrs), read(untouched)])
    rows.append(("attribute read after slot calls on it", after, before))
    return rows


def print_table(results):
    """results: [(interpreter version, rows)]"""
    for version, rows in results:
        _report.table([(name, sub, "exact (or untouched)", exact, f"{sub - exact:+.1f} ns")
                       for name, sub, exact in rows],
                      heading=f"CPython {version}: subclass (or after) against exact (or "
                              "untouched); ratio = subclass / exact")


def main(argv):
    if argv == ["--json"]:
        json.dump([sys.version.split()[0], measure()], sys.stdout)
        return
    if not argv:
        print_table([(sys.version.split()[0], measure())])
        return
    results = []
    for python in argv:
        out = subprocess.run([python, os.path.abspath(__file__), "--json"], check=True,
                             capture_output=True, text=True).stdout
        results.append(json.loads(out))
    print_table(results)


if __name__ == "__main__":
    main(sys.argv[1:])
