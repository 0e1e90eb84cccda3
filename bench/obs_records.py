"""Observation records: `ObType2(...)` construction and the factory
CreateObservationFromFields against a plain Python class holding the same
twenty fields (a new ObsKey, two Vector3 and a DoubleDataBuffer128 each, as
ours) and a plain Python factory over it.

The factory is a native entry point: it is timed from C (bench/_ctimer.py;
ctypes would add several times its cost), and through ctypes for reference.
Ratios are ours / peer: below 1 we are faster.
Run: python bench/obs_records.py
"""
import ctypes
import functools
import os
import sys

import _ctimer
import _report

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from support import capi  # noqa: E402
from vexlib.vector3 import Vector3  # noqa: E402
from vorn.data import obs  # noqa: E402
from vorn.data.double_data_buffer import DoubleDataBuffer128  # noqa: E402
from vorn.data.keys.sighting_tag import ObsKey  # noqa: E402


class PlainOb:
    def __init__(self):
        self.sighting_tag = ObsKey()
        self.security_classification = "U"
        self.sat_number = self.sen_number = 0
        self.time_utc = self.el = self.az = self.rng = self.rng_rate = 0.0
        self.el_rate = self.az_rate = self.rng_accel = 0.0
        self.obs_type = "X"
        self.track_indicator = self.astat = self.site_tag = self.spadoc_tag = 0
        self.pos = Vector3()
        self.vel = Vector3()
        self.ext_arr = DoubleDataBuffer128()

    def _set_base_data(self, security_classification, sat_number, sen_number, time_utc,
                       obs_type, track_indicator, astat, site_tag, spadoc_tag):
        self.security_classification = chr(security_classification)
        self.sat_number, self.sen_number, self.time_utc = sat_number, sen_number, time_utc
        self.obs_type = chr(obs_type)
        self.track_indicator, self.astat = track_indicator, astat
        self.site_tag, self.spadoc_tag = site_tag, spadoc_tag


class PlainType2(PlainOb):
    def __init__(self, security_classification, sat_number, sen_number, time_utc,
                 track_indicator, astat, site_tag, spadoc_tag, el, az, rng):
        super().__init__()
        self.el, self.az, self.rng = float(el), float(az), float(rng)
        self._set_base_data(int(security_classification), int(sat_number), int(sen_number),
                            float(time_utc), 50, int(track_indicator), int(astat),
                            int(site_tag), int(spadoc_tag))


def plain_create(key, sec, sat, sen, time, el_or_dec, az_or_ra, rng, rng_rate, el_rate,
                 az_rate, rng_accel, obs_type, track, astat, site, spadoc, pos, vel, ext):
    if obs_type == 50:
        rec = PlainType2(sec, sat, sen, time, track, astat, site, spadoc, el_or_dec, az_or_ra,
                         rng)
    else:
        raise Exception(f"VORN: Observation Type: {obs_type} is not supported")
    rec.sighting_tag = key
    return rec


ARGS = (85, 12345, 211, 25000.5, 3, 0, 0, 0, 10.0, 200.0, 500.0)
key, pos, vel, ext = ObsKey(), Vector3(), Vector3(), DoubleDataBuffer128()
address, _ = capi(obs, "CreateObservationFromFields")
F64, I32 = ctypes.c_double, ctypes.c_int32
create_ctypes = ctypes.PYFUNCTYPE(
    ctypes.py_object, ctypes.py_object, ctypes.c_byte, I32, I32, *[F64] * 8, ctypes.c_byte,
    I32, I32, I32, I32, ctypes.py_object, ctypes.py_object, ctypes.py_object)(address)
FIELDS = (key, 85, 12345, 211, 25000.5, 10.0, 200.0, 500.0, 0.0, 0.0, 0.0, 0.0, 50, 3, 0, 0, 0,
          pos, vel, ext)
ObType2 = obs.ObType2


def main():
    best_ns = functools.partial(_ctimer.best, number=100_000, globals=globals())
    assert vars(PlainType2(*ARGS))["obs_type"] == ObType2(*ARGS).obs_type == "2"
    assert type(create_ctypes(*FIELDS)) is ObType2 and plain_create(*FIELDS).sighting_tag is key
    peer_factory = best_ns("plain_create(*FIELDS)")
    from_c = _ctimer.best(_ctimer.native().loop_observation, address, key, pos, vel, ext,
                          number=100_000)
    _report.table([
        ("ObType2(...)", best_ns("ObType2(*ARGS)"), "plain class", best_ns("PlainType2(*ARGS)")),
        ("factory from C", from_c, "plain factory", peer_factory),
        ("factory via ctypes", best_ns("create_ctypes(*FIELDS)"), "plain factory", peer_factory),
    ])


if __name__ == "__main__":
    main()
