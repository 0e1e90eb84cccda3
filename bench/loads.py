"""Loading files of 10^5 and 10^6 records through the services: the cost per
record must not grow with the size of the file.

  ObsService().ObsLoadFile(name)      B3 observation cards, not in key order
  TimeFuncService().TConLoadFile(name)  timing-constant records, newest first

Each file is written once into a temporary folder; each load starts from an
empty library (ObsRemoveAll, TConRemoveAll, not timed) and the best of a few
loads is kept. Printed: seconds per 10^5 records at each size, and their
ratio (about 1 for a load that takes time in proportion to the records).
"""
import os
import tempfile

import _ctimer
import _report
import vorn.standin
from vorn.data.obs import ObType2
from vorn.services.obs_service import ObsService
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services
from vorn.services.time_func_service import TimeFuncService

SIZES = (100_000, 1_000_000)
UNIT = 100_000


def loaded(status):
    assert status == 0, DllMainService().GetLastErrMsg()


def b3_card(obs):
    obs.ObsRemoveAll()
    key = obs.ObsAddFrFields(ObType2(ord("U"), 1, 211, 25000.5, 3, 0, 1, 0,
                                     45.8889, 153.76, 5892.749))
    card = obs.ObsGetB3Card(key).rstrip()
    obs.ObsRemoveAll()
    return card


def write_obs(card, path, n):
    # One card from the library, its satellite number set per line; the
    # numbers run through a permutation so that keys arrive out of order.
    head, tail = card[:5], card[15:]
    with open(path, "w") as f:
        for i in range(n):
            f.write(f"{head}{(i * 7919) % n + 1:10d}{tail}\n")


def write_tcon(path, n):
    with open(path, "w") as f:
        for i in range(n, 0, -1):
            f.write(f"TCON {20000 + i * 0.01:.2f} 0 37 0.1 0 0 0\n")


def main():
    Services().initialize(vorn.standin.FOLDER)
    try:
        obs, tf = ObsService(), TimeFuncService()
        card = b3_card(obs)
        rows = []
        with tempfile.TemporaryDirectory() as folder:
            for name, write, load, empty, count in [
                ("ObsLoadFile", lambda p, n: write_obs(card, p, n), obs.ObsLoadFile,
                 obs.ObsRemoveAll, obs.ObsGetCount),
                ("TConLoadFile", write_tcon, tf.TConLoadFile, tf.TConRemoveAll, None),
            ]:
                per_unit = []
                for n in SIZES:
                    path = os.path.join(folder, f"{name}-{n}.txt")
                    write(path, n)
                    seconds = _ctimer.best(lambda: loaded(load(path)), number=1, repeat=3,
                                           setup=empty, collect=True) / 1e9
                    assert count is None or count() == n
                    os.remove(path)
                    per_unit.append(seconds / n * UNIT)
                empty()
                rows.append((name, per_unit))
        _report.table([(f"{name}, {SIZES[1]:.0e} records", large, f"{SIZES[0]:.0e} records", small)
                       for name, (small, large) in rows], unit="s",
                      heading="seconds per 10^5 records loaded; ratio = larger file / smaller "
                              "file (1: linear)")
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
