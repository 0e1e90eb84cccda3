"""What every stand-in library does with the files it saves and loads: a save
that fails leaves what was there and says why, a save through a link or to
what is no regular file writes where it did, a load of a file that changes
under it fails, and nothing waits for a FIFO's other end."""
import contextlib
import ctypes
import json
import os
import pathlib
import resource
import signal
import subprocess
import sys
import threading
import time

import pytest

import support
from test_obs_standin import add
from test_time_func_standin import never_waiting

TESTS = str(pathlib.Path(__file__).resolve().parent)


@contextlib.contextmanager
def library(name):
    """The stand-in for the block, freshly loaded unless something else holds
    it, its exports typed from its table."""
    with support.standin_open(name) as lib:
        for export, restype, argtypes in support.exports(name):
            fn = getattr(lib, export)
            fn.restype, fn.argtypes = restype, argtypes
        yield lib


def last_error():
    with support.standin_open("DllMain") as root:
        buf = ctypes.create_string_buffer(129)
        root.GetLastErrMsg(buf)
        return buf.value.decode().rstrip()


# ---- the savers ----------------------------------------------------------------------

def some_observations(obs):
    for sat in (300, 100, 200):
        add(obs, satNum=sat)


def a_group(obs):
    """Observations of group 5, loaded from a file (saved by ObsSaveFile)."""
    some_observations(obs)
    assert obs.ObsSaveFile(b".group", 0, 0) == 0 and obs.ObsRemoveAll() == 0
    assert obs.ObsLoadFileGID(b".group", 5) == 0
    os.remove(".group")


def some_records(tf):
    for ref, dat in [(20000.0, 30.0), (25000.5, 37.0)]:
        assert tf.TConAddOne(ref, dat, 0.125, -1.5, 0.25, 1e-300) == 0


def the_log(root):
    """The log file's stand-in for a saver: opened to append, one line."""
    return lambda name, mode: root.OpenLogFile(os.fsencode(name)) or root.LogMessage(b"x" * 200)


def forget(name, lib):
    """Whatever state a library that others hold may keep from other tests."""
    {"Obs": lambda: lib.ObsRemoveAll(), "TimeFunc": lambda: lib.TConRemoveAll()}.get(
        name, lambda: None)()


# library, the export, who reports, state to save, the export's arguments after the name
SAVERS = {
    "ObsSaveFile": ("Obs", "Obs", some_observations, lambda mode: (mode, 0)),
    "ObsSaveFileGID": ("Obs", "Obs", a_group, lambda mode: (5, mode, 0)),
    "RotasSaveFile": ("Rotas", "Rotas", None, lambda mode: (mode, 0)),
    "TConSaveFile": ("TimeFunc", "TConSaveFile", some_records, lambda mode: (mode, 0)),
    "EnvSaveFile": ("EnvConst", "EnvSaveFile", None, lambda mode: (mode, 0)),
}


@contextlib.contextmanager
def saver(export):
    """save(name, mode) of `export` with some state to save, and who reports
    its errors; in the current directory."""
    name, who, state, args = SAVERS[export]
    with library(name) as lib:
        forget(name, lib)
        if state:
            state(lib)
        fn = getattr(lib, export)
        try:
            yield (lambda path, mode: fn(os.fsencode(path), *args(mode))), who
        finally:
            forget(name, lib)


def in_child(task, *args, cwd):
    """Run `task(*args)` of this module in a new interpreter in `cwd` and
    return what it returns (through JSON)."""
    code = f"import json, sys; sys.path.insert(0, {TESTS!r}); import test_standin_files as t; " \
           f"print(json.dumps(t.{task}(*{args!r})))"
    run = subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    return json.loads(run.stdout.splitlines()[-1])


def file_size_limit(limit):
    """Writes past `limit` bytes of any file fail (EFBIG; the interpreter
    ignores the signal that would come with them); returns the old limit."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    old = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, old[1]))
    return old


def save_beyond_a_limit(export, mode, limit):
    """In a child: the save of `export` to "saved.txt" with writes limited to
    `limit` bytes. (status, last error)."""
    with saver(export) as (save, _):
        old = file_size_limit(limit)
        status = save("saved.txt", mode)
        resource.setrlimit(resource.RLIMIT_FSIZE, old)
        return status, last_error()


def log_beyond_a_limit(mode, limit):
    """The same for a line of the log; LogMessage has no status to give but
    its last error."""
    with library("DllMain") as root:
        assert root.OpenLogFile(b"saved.txt") == 0
        old = file_size_limit(limit)
        root.LogMessage(b"x" * 200)
        resource.setrlimit(resource.RLIMIT_FSIZE, old)
        root.CloseLogFile()
        return 1, last_error()


KEPT = b"* a file the user keeps\n" * 12


ROUTES = {"overwrite": (0, KEPT), "append": (1, KEPT), "new": (0, None)}


@pytest.mark.parametrize("export, route", [
    *((export, route) for export in SAVERS for route in ROUTES),
    ("LogMessage", "append"), ("LogMessage", "new")])
def test_a_save_that_fails_leaves_the_file_as_it_was(export, route, tmp_path):
    # The disk is full 16 bytes in: the file keeps every byte it had (none,
    # when there was none) and the reason names it.
    mode, old = ROUTES[route]
    if old is not None:
        (tmp_path / "saved.txt").write_bytes(old)
    limit = (len(old) if mode == 1 else 0) + 16
    if export == "LogMessage":
        status, error = in_child("log_beyond_a_limit", mode, limit, cwd=tmp_path)
    else:
        status, error = in_child("save_beyond_a_limit", export, mode, limit, cwd=tmp_path)
    if old is None and export != "LogMessage":  # a log is there once opened
        assert os.listdir(tmp_path) == []
    else:
        assert os.listdir(tmp_path) == ["saved.txt"]
        assert (tmp_path / "saved.txt").read_bytes() == (old or b"")
    who = SAVERS[export][1] if export in SAVERS else "LogMessage"
    assert (status, error) == (1, f"{who}: cannot write saved.txt: File too large")


def save_through_a_passing_full_disk(cards, limit):
    """In a child: the observations of `cards` saved to "saved.txt" while the
    disk is full from `limit` bytes on for a moment. (status, last error)."""
    with library("Obs") as obs:
        assert obs.ObsLoadFile(cards.encode()) == 0
        old = file_size_limit(limit)
        result = []
        save = threading.Thread(target=lambda: result.append(obs.ObsSaveFile(b"saved.txt", 0, 0)))
        save.start()  # ctypes lets go of the interpreter lock during the call
        while save.is_alive() and not any(name != cards and size >= limit
                                           for name, size in file_sizes()):
            time.sleep(0.001)
        time.sleep(0.05)  # writes fail for a while...
        resource.setrlimit(resource.RLIMIT_FSIZE, old)  # ...then the space is back
        save.join()
        return result[0], last_error()


def file_sizes():
    for entry in os.scandir():
        with contextlib.suppress(FileNotFoundError):
            yield entry.name, entry.stat().st_size


def test_a_save_that_missed_some_writes_fails(tmp_path):
    with library("Obs") as obs:
        add(obs)
        card = ctypes.create_string_buffer(512)
        obs.ObsGetB3Card(obs.ObsFieldsToObsKey(12345, 211, 25934.062538194444), card)
    card = card.value.decode().rstrip()
    (tmp_path / "cards.txt").write_text(
        "".join(f"{card[:4]} {sat:10d}{card[15:]}\n" for sat in range(60_000)))
    status, error = in_child("save_through_a_passing_full_disk", "cards.txt", 1 << 20,
                             cwd=tmp_path)
    assert status == 1, "the save reported success"
    assert sorted(os.listdir(tmp_path)) == ["cards.txt"]
    assert error == "Obs: cannot write saved.txt: File too large"


# ---- where saves write -----------------------------------------------------------------

def saved_bytes(export, tmp_path):
    """What a save of `export` writes to a new file."""
    with saver(export) as (save, _):
        assert save(tmp_path / "reference", 0) == 0
    return (tmp_path / "reference").read_bytes()


@pytest.mark.parametrize("export", SAVERS)
def test_saves_write_through_links_and_keep_permissions(export, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    data = saved_bytes(export, tmp_path)
    (tmp_path / "sub").mkdir()
    target = tmp_path / "sub" / "target.txt"
    os.symlink("sub/target.txt", "link")
    os.symlink("link", "link2")  # a link to a link
    os.symlink("sub/absent.txt", "dangling")
    cases = [  # the name saved to, the file written, its mode before (None: none)
        ("plain.txt", "plain.txt", 0o640), ("link2", target, 0o604),
        ("dangling", "sub/absent.txt", None)]
    for name, written, mode in cases:
        if mode is not None:
            pathlib.Path(written).write_bytes(KEPT)
            os.chmod(written, mode)
        with saver(export) as (save, _):
            assert save(name, 0) == 0
            assert pathlib.Path(written).read_bytes() == data
            assert save(name, 1) == 0
            assert pathlib.Path(written).read_bytes() == data + data
        if mode is not None:
            assert os.stat(written).st_mode & 0o7777 == mode
    assert (os.readlink("link"), os.readlink("link2"), os.readlink("dangling")) == \
        ("sub/target.txt", "link", "sub/absent.txt")
    assert sorted(os.listdir(tmp_path / "sub")) == ["absent.txt", "target.txt"]


@pytest.mark.parametrize("export", SAVERS)
def test_saves_to_what_is_no_regular_file_write_as_before(export, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    data = saved_bytes(export, tmp_path)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        with saver(export) as (save, _), never_waiting():
            assert save(fifo, 0) == 0 and save("/dev/null", 1) == 0
        assert os.read(reader, 1 << 16) == data
    finally:
        os.close(reader)


@pytest.mark.parametrize("export", [*SAVERS, "OpenLogFile"])
def test_saves_do_not_wait_for_a_fifo_reader(export, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    os.mkfifo("fifo")
    with contextlib.ExitStack() as stack:
        if export == "OpenLogFile":
            root = stack.enter_context(library("DllMain"))
            save, who = the_log(root), "OpenLogFile"
        else:
            save, who = stack.enter_context(saver(export))
        with never_waiting():
            assert save("fifo", 0) == 1
        assert last_error() == f"{who}: cannot open fifo for writing: No such device or address"


# ---- loads -----------------------------------------------------------------------------

def cards(obs, sats):
    """B3 lines of one observation under each satellite number of `sats`."""
    card = ctypes.create_string_buffer(512)
    obs.ObsRemoveAll()
    assert obs.ObsGetB3Card(add(obs, satNum=9_999_999), card) == 0
    obs.ObsRemoveAll()
    card = card.value.decode().rstrip()
    return "".join(f"{card[:4]} {sat:10d}{card[15:]}\n" for sat in sats)


def overwrite(path, at, data):
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(data)


# What the file holds: (its text, the text it is to have), from a block of
# 60,000 cards `text` and one of other observations `other`; and how it comes
# to have it once the load has read its first chunk.
CHANGES = {
    "cut": (lambda text, other: (text, text[:len(text) // 2]),
            lambda path, old, new: os.truncate(path, len(new))),
    "overwritten in place, same size": (
        lambda text, other: (text, text[:len(text) // 2] + other[len(text) // 2:]),
        lambda path, old, new: overwrite(path, len(old) // 2, new[len(old) // 2:].encode())),
    "its last line finished": (
        lambda text, other: (text[:-40], text),
        lambda path, old, new: overwrite(path, len(old), new[len(old):].encode())),
}


@pytest.mark.parametrize("change", CHANGES)
def test_a_file_that_changes_while_it_loads_loads_nothing(change, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    texts, alter = CHANGES[change]
    with library("Obs") as obs:
        old, new = texts(cards(obs, range(60_000)), cards(obs, range(60_000, 120_000)))
        pathlib.Path("obs.txt").write_text(old)
        add(obs, satNum=9_999_999)
        loaded = threading.Event()

        def change_after_the_first_read():
            # The load's descriptor: once it has read, the file changes.
            while not loaded.is_set():
                for fd in os.listdir("/proc/self/fd"):
                    with contextlib.suppress(OSError):
                        if os.readlink(f"/proc/self/fd/{fd}") == str(tmp_path / "obs.txt"):
                            with open(f"/proc/self/fdinfo/{fd}") as info:
                                if int(info.readline().split()[1]) > 0:
                                    alter("obs.txt", old, new)
                                    return

        changer = threading.Thread(target=change_after_the_first_read)
        changer.start()
        status = obs.ObsLoadFile(b"obs.txt")  # without the interpreter lock, through ctypes
        loaded.set()
        changer.join()
        assert pathlib.Path("obs.txt").read_text() == new, "the file did not change in time"
        assert (status, last_error()) == (1, "Obs: obs.txt changed while it was read")
        assert obs.ObsGetCount() == 1


# library, who reports, what it says of a file whose first line it cannot take
LOADERS = {
    "TConLoadFile": ("TimeFunc", "TConLoadFile", "{} is not a valid timing-constant file"),
    "TimeFuncLoadFile": ("TimeFunc", "TimeFuncLoadFile",
                         "{} is not a valid timing-constant file"),
    "EnvLoadFile": ("EnvConst", "EnvLoadFile", "{} is not a valid settings file"),
    "ObsLoadFile": ("Obs", "Obs", "line 1 of {} is not a card"),
    "RotasLoadFile": ("Rotas", "Rotas", "line 1 of {} is not a card")}


@pytest.mark.parametrize("loader", LOADERS)
def test_loads_name_the_file_and_the_reason(loader, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    name, who, bad_line = LOADERS[loader]
    deep = "d" * 150 + "/" + "e" * 150  # too long a name to show whole
    os.makedirs(deep)
    pathlib.Path("nonsense.txt").write_text("nonsense\n")
    pathlib.Path("nul.txt").write_bytes(b"* a comment\n* and\0 a NUL\n")
    with library(name) as lib:
        for path, message in [
                ("missing.txt", f"{who}: cannot open missing.txt: No such file or directory"),
                (".", f"{who}: cannot read .: Is a directory"),
                ("nonsense.txt", f"{who}: {bad_line.format('nonsense.txt')}"),
                ("nul.txt", f"{who}: line 2 of nul.txt holds a NUL byte")]:
            assert getattr(lib, loader)(path.encode()) == 1
            assert last_error() == message
        assert getattr(lib, loader)(f"{deep}/missing.txt".encode()) == 1
        message = last_error()
        assert len(message) == 128 and "..." in message
        assert message.startswith(f"{who}: cannot open ddd")
        assert message.endswith("eee/missing.txt: No such file or directory")
