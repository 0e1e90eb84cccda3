"""Adding 10 000 observations from their fields and reading them back.

Ours: ObsService().ObsAddFrFields(record) for 10 000 prebuilt type-4 records,
then ObsGetAllFields(key) for each key, which builds the record of the type.
Peer: the same two exports called through ctypes from Python with the export
table's argument types: the fields passed from the records' values (position,
velocity and extra values as prebuilt ctypes arrays), and the sixteen outputs
read back through byref into a tuple with fresh arrays (no record class).

Both sides run against the same stand-in library, whose own work (a map
insert or lookup per call) is included in both.
"""
import ctypes
import os

import _ctimer
import _report
import vorn.standin
from vorn.data.obs import ObType4
from vorn.services.obs_service import ObsService
from vorn.services.services import Services

N = 10_000
C = ctypes


def records():
    return [ObType4(85, 1 + i, 211, 25000.0 + i * 0.001, 4, 0, 0, 0, 10.0, 20.0, 500.0, 1.5,
                    0.25, 0.5, 0.0) for i in range(N)]


def best(run, setup):
    """Per observation: the library emptied or filled by `setup` before each run."""
    return _ctimer.best(run, number=1, setup=setup, collect=True) / N


def main():
    Services().initialize(vorn.standin.FOLDER)
    try:
        svc = ObsService()
        lib = C.CDLL(os.path.join(vorn.standin.FOLDER, "Obs.dll"))
        add, get = lib.ObsAddFrFields, lib.ObsGetAllFields
        vec = C.c_double * 3
        add.restype = C.c_int64
        add.argtypes = [C.c_char, C.c_int32, C.c_int32] + [C.c_double] * 8 + [C.c_char] + \
                       [C.c_int32] * 4 + [C.POINTER(C.c_double)] * 3
        get.restype = C.c_int32
        get.argtypes = [C.c_int64] + [C.c_void_p] * 19

        recs = records()
        values = [(b"U", r.sat_number, r.sen_number, r.time_utc, r.el, r.az, r.rng, r.rng_rate,
                   r.el_rate, r.az_rate, r.rng_accel, b"4", r.track_indicator, r.astat,
                   r.site_tag, r.spadoc_tag) for r in recs]
        pos, vel, ext = vec(), vec(), (C.c_double * 128)()
        keys = []

        def ours_add():
            keys[:] = [svc.ObsAddFrFields(r) for r in recs]

        def ours_get():
            for k in keys:
                svc.ObsGetAllFields(k)

        def peer_add():
            keys[:] = [add(*v, pos, vel, ext) for v in values]

        out_types = [C.c_char, C.c_int32, C.c_int32] + [C.c_double] * 8 + [C.c_char] + [C.c_int32] * 4

        def peer_get():
            for k in keys:
                outs = [t() for t in out_types]
                p, v, e = vec(), vec(), (C.c_double * 128)()
                get(k, *[C.byref(o) for o in outs], p, v, e)
                (tuple(o.value for o in outs), p, v, e)

        def empty():
            svc.ObsRemoveAll()

        def ours_loaded():
            svc.ObsRemoveAll()
            ours_add()

        def peer_loaded():
            svc.ObsRemoveAll()
            peer_add()

        t_add = best(ours_add, empty)
        t_get = best(ours_get, ours_loaded)
        assert svc.ObsGetAllFields(keys[-1]).sat_number == N
        t_peer_add = best(peer_add, empty)
        t_peer_get = best(peer_get, peer_loaded)
        svc.ObsRemoveAll()
        _report.table([
            ("ObsAddFrFields(record)", t_add, "ctypes ObsAddFrFields", t_peer_add),
            ("ObsGetAllFields(key)", t_get, "ctypes ObsGetAllFields", t_peer_get),
            ("add + read back", t_add + t_get, "ctypes add + read back", t_peer_add + t_peer_get),
        ])
        _report.note(f"per observation, {N} observations")
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
