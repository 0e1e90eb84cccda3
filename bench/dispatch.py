"""What override dispatch costs a Python subclass that does not override.

A flagged method-table slot called with flag 0 on an instance of a Python
subclass looks for an override; on the exact class it pays one flags test.
Each row times the same slot from C (see _ctimer.py) on a subclass instance
and on an exact instance, taking turns; the difference is the dispatch cost.
Goals: at most 5 ns for the service slot; keys and vectors no slower than
before the lookup went through the public C API only.

The last rows show what the lookup does to an instance: the slot on a
subclass instance that has attributes of its own; reading an attribute of
such an instance and calling one of its methods from Python after slots were
called on it, against an instance that no slot was called on; and the same
call on an instance without attributes. From 3.11 the public C API reaches an
instance's attributes only through its attribute dict, and the interpreter
calls methods of an instance whose dict was made more slowly. From 3.13 the
lookup makes none for an instance without attributes (a cheap probe tells);
on 3.11 and 3.12 the probe costs more than the dict, and only a service's
initialisation (so that a service singleton keeps its speed) pays for it.

    python bench/dispatch.py                     # this interpreter
    python bench/dispatch.py PY1 PY2 ...         # each interpreter in turn, one table
"""
import json
import os
import subprocess
import sys

import _ctimer
import _report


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
    geo_idx = _ctimer.slot_address(_EnvConstService, "EnvGetGeoIdx")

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
        flat = _ctimer.interleaved([f for _, sub, exact in pairs for f in (sub, exact)])
    finally:
        Services().deinitialize()
    rows = [(name, flat[2 * i], flat[2 * i + 1]) for i, (name, _, _) in enumerate(pairs)]

    def per_statement(stmt, o):  # four accesses or calls per statement
        return lambda: _ctimer.best(stmt, number=200_000, repeat=3, globals={"o": o}) / 4

    read = "o.label; o.weight; o.label; o.weight"
    call = "o.magnitude(); o.magnitude(); o.magnitude(); o.magnitude()"
    fresh = Sub(1.0, 2.0, 3.0)
    flat = _ctimer.interleaved([per_statement(read, with_attrs), per_statement(read, untouched),
                        per_statement(call, with_attrs), per_statement(call, untouched),
                        per_statement(call, s), per_statement(call, fresh)])
    rows += [("attribute read after slot calls on it", flat[0], flat[1]),
             ("method call after slot calls on it", flat[2], flat[3]),
             ("method call after slot calls, no attributes", flat[4], flat[5])]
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
