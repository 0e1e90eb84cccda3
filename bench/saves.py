"""What saving a file costs through the services: 1,000 small saves of the
environment settings (EnvConstService().EnvSaveFile, three short lines) into
a temporary folder, each route against Python giving the same promise.

  append     saveMode 1. No sync: a failed write or close is caught and cut
             back. Peer: open(name, "a"), write, close.
  replace    saveMode 0 on a file of its own: a new file written, synced,
             renamed over the old one, the folder synced. Peer: the same in
             Python (a new file, os.fsync, os.replace, os.fsync of the folder).
  in place   saveMode 0 on a file with another hard link: what is overwritten
             kept first, synced (then cut to a shorter new length and synced
             again: not here, as each save writes as much as was there).
             Peer: open(name, "r+"), write, truncate, os.fsync.

Printed: seconds per 1,000 saves, the best of five runs, ours and the
peer's taking turns.
"""
import functools
import os
import tempfile

import _ctimer
import _report
import vorn.standin
from vorn.services.env_const_service import EnvConstService
from vorn.services.services import Services

SAVES = 1000


def python_append(path, text):
    with open(path, "a") as f:
        f.write(text)


def python_replace(path, text):
    folder = os.path.dirname(path)
    temp = os.path.join(folder, ".new")
    with open(temp, "w") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temp, path)
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def python_in_place(path, text):
    with open(path, "r+") as f:
        f.write(text)
        f.truncate()
        f.flush()
        os.fsync(f.fileno())


def main():
    Services().initialize(vorn.standin.FOLDER)
    try:
        env = EnvConstService()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "settings.txt")
            assert env.EnvSaveFile(path, 0, 0) == 0
            with open(path) as f:
                text = f.read()

            def fresh(linked=False):
                # Each run starts from one saved file (with a second name).
                for name in os.listdir(folder):
                    os.remove(os.path.join(folder, name))
                with open(path, "w") as f:
                    f.write(text)
                if linked:
                    os.link(path, os.path.join(folder, "other.txt"))

            def run(save):
                for _ in range(SAVES):
                    save()

            # The disk is shared: ours and the peer's take turns, the best
            # of several rounds of each is kept.
            best = functools.partial(_ctimer.best, number=1, repeat=1)
            rows = []
            for route, mode, linked, peer in [
                    ("append", 1, False, python_append),
                    ("replace", 0, False, python_replace),
                    ("in place", 0, True, python_in_place)]:
                ours, theirs = _ctimer.interleaved([
                    lambda: best(lambda: run(lambda: env.EnvSaveFile(path, mode, 0)),
                                 setup=lambda: fresh(linked)),
                    lambda: best(lambda: run(lambda: peer(path, text)),
                                 setup=lambda: fresh(linked))])
                rows.append((f"EnvSaveFile, {route}", ours / 1e9, f"Python, {route}",
                             theirs / 1e9))
        _report.table(rows, unit="s",
                      heading=f"seconds per {SAVES:,} small saves; ratio = ours / Python "
                              "giving the same promise (lower is faster for us)")
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
