"""Cost of record properties and of building a pass list.

Property read and write on a record of double fields (RngAzElArray) against
two peers: a Python class with __slots__, and a C extension class whose
field is a plain PyMemberDef T_DOUBLE member (built here at run time with the
compiler on PATH; skipped when there is none). Building a 10 000-row
RiseCulmSetList (filled as a native call would, one copy into its buffer, then
built through its method table as the look-angle service does) against a
plain Python loop making one __slots__ object per row.

Ratios are ours / peer: lower is faster for us.
"""
import array
import ctypes
import importlib.util
import os
import subprocess
import sys
import sysconfig
import tempfile

import _ctimer
import _report
from vorn.data.astro_func.slant_bearing_array import RngAzElArray
from vorn.data.lamod.pass_event_list import RiseCulmSetList

ROWS = 10_000

C_SOURCE = r"""
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <structmember.h>
typedef struct { PyObject_HEAD double rng, az, el; } Member;
static PyMemberDef members[] = {
    {"rng", T_DOUBLE, offsetof(Member, rng), 0, NULL},
    {"az", T_DOUBLE, offsetof(Member, az), 0, NULL},
    {"el", T_DOUBLE, offsetof(Member, el), 0, NULL},
    {NULL}};
static PyTypeObject MemberType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "bench_member.Member",
    .tp_basicsize = sizeof(Member),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_new = PyType_GenericNew,
    .tp_members = members,
};
static struct PyModuleDef def = {PyModuleDef_HEAD_INIT, "bench_member", NULL, -1, NULL};
PyMODINIT_FUNC PyInit_bench_member(void) {
    if (PyType_Ready(&MemberType) < 0) return NULL;
    PyObject* m = PyModule_Create(&def);
    if (m && PyModule_AddObjectRef(m, "Member", (PyObject*)&MemberType) < 0) { Py_DECREF(m); return NULL; }
    return m;
}
"""


class Slots:
    __slots__ = ("rng", "az", "el")

    def __init__(self, rng=0.0, az=0.0, el=0.0):
        self.rng, self.az, self.el = rng, az, el


class PlainPass:
    __slots__ = ("rise_tai", "culm_tai", "set_tai")

    def __init__(self, rise_tai, culm_tai, set_tai):
        self.rise_tai, self.culm_tai, self.set_tai = rise_tai, culm_tai, set_tai


def build_member_class():
    cc = os.environ.get("CC") or sysconfig.get_config_var("CC") or "cc"
    folder = tempfile.mkdtemp(prefix="vorn-bench-")
    src = os.path.join(folder, "bench_member.c")
    out = os.path.join(folder, "bench_member" + sysconfig.get_config_var("EXT_SUFFIX"))
    with open(src, "w") as f:
        f.write(C_SOURCE)
    cmd = cc.split() + ["-O2", "-shared", "-fPIC", "-I", sysconfig.get_paths()["include"],
                        src, "-o", out]
    try:
        subprocess.run(cmd, check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as e:
        _report.note(f"(no C member peer: {e})")
        return None
    spec = importlib.util.spec_from_file_location("bench_member", out)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.Member


def main():
    member = build_member_class()
    objs = {"ours": RngAzElArray(1.0, 2.0, 3.0), "slots": Slots(1.0, 2.0, 3.0)}
    if member is not None:
        m = member()
        m.rng, m.az, m.el = 1.0, 2.0, 3.0
        objs["C member"] = m
    n = 2_000_000
    # Eight accesses per statement, so the loop's own cost weighs little.
    read = "o.rng; o.az; o.el; o.rng; o.az; o.el; o.rng; o.az"
    write = "o.rng = x; o.az = x; o.el = x; o.rng = x; o.az = x; o.el = x; o.rng = x; o.az = x"
    rows = []
    for what, stmt in (("property read (per access)", read), ("property write (per access)", write)):
        times = {k: _ctimer.best(stmt, number=n // 8, globals={"o": o, "x": 2.5}) / 8
                 for k, o in objs.items()}
        rows += [(what, times["ours"], k, t) for k, t in times.items() if k != "ours"]

    _report.table(rows)

    cells = array.array("d", [float(i) for i in range(3 * ROWS)])
    src, nbytes = cells.buffer_info()[0], len(cells) * cells.itemsize
    to_ptr = _ctimer.slot(RiseCulmSetList, 0, ctypes.c_void_p)
    build = _ctimer.slot(RiseCulmSetList, 1, ctypes.py_object)
    triples = [tuple(cells[3 * i:3 * i + 3]) for i in range(ROWS)]

    def ours():
        lst = RiseCulmSetList(ROWS)
        ctypes.memmove(to_ptr(lst), src, nbytes)
        build(lst)
        return lst

    def plain():
        out = []
        for r, c, s in triples:
            out.append(PlainPass(r, c, s))
        return out

    assert ours().rise_culm_set_times[-1].set_tai == plain()[-1].set_tai
    t_ours, t_plain = _ctimer.best(ours, number=20) / 1e6, _ctimer.best(plain, number=20) / 1e6
    _report.table([("build 10 000-row list", t_ours, "Python loop", t_plain)],
                  unit="ms", heading=None)


if __name__ == "__main__":
    sys.exit(main())
