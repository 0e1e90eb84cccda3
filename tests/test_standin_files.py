"""What every stand-in library does with the files it saves and loads: a save
that fails leaves what was there and says why, a save through a link or to
what is no regular file writes where it did, a load of a file that changes
under it fails, and nothing waits for a FIFO's other end."""
import contextlib
import ctypes
import json
import os
import pathlib
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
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


def in_child(task, *args, cwd, env=None):
    """Run `task(*args)` of this module in a new interpreter in `cwd` (with
    the environment `env`, if given) and return what it returns (through
    JSON)."""
    code = f"import json, sys; sys.path.insert(0, {TESTS!r}); import test_standin_files as t; " \
           f"print(json.dumps(t.{task}(*{args!r})))"
    run = subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True,
                         timeout=120, env=env)
    assert run.returncode == 0, run.stdout + run.stderr
    return json.loads(run.stdout.splitlines()[-1])


@pytest.fixture(scope="session")
def faulty():
    """faulty(call, part): the environment of a child in which `call` fails
    for files whose path contains `part` (support/faults.cpp: "close" fails
    having released the descriptor; "fsync-folder", "syncfs", "ftruncate").
    Built where other users may load it too."""
    folder = tempfile.mkdtemp(prefix="vorn-faults-")
    os.chmod(folder, 0o755)
    shim = support.faults(folder)
    preload = os.environ.get("LD_PRELOAD")  # the sanitizers' runtime comes first
    yield lambda call, part: dict(os.environ, VORN_FAULT=f"{call}:{part}",
                                  LD_PRELOAD=f"{preload}:{shim}" if preload else str(shim))
    shutil.rmtree(folder)


def file_size_limit(limit):
    """Writes past `limit` bytes of any file fail (EFBIG; the interpreter
    ignores the signal that would come with them); returns the old limit."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    old = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, old[1]))
    return old


def save_beyond_a_limit(export, mode, limit):
    """In a child: the save of `export` to "saved.txt" with writes limited to
    `limit` bytes (None: no limit). (status, last error)."""
    with saver(export) as (save, _):
        old = file_size_limit(limit) if limit else None
        status = save("saved.txt", mode)
        if old:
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


# saveMode, what the file holds before (None: there is none), and whether it
# has another name (a hard link, which keeps a save in place)
ROUTES = {"replace": (0, KEPT, False), "append": (1, KEPT, False), "new": (0, None, False),
          "in place": (0, KEPT, True)}


@pytest.mark.parametrize("export, route, failure", [
    *((export, route, "a full disk") for export in SAVERS for route in ROUTES),
    ("LogMessage", "append", "a full disk"), ("LogMessage", "new", "a full disk"),
    # (the savers share their closing)
    *(("EnvSaveFile", route, "a failing close") for route in ROUTES),
    # (in place, the file is cut to the new content's shorter length last)
    ("EnvSaveFile", "in place", "a failing cut")])
def test_a_save_that_fails_leaves_the_file_as_it_was(export, route, failure, tmp_path, faulty):
    # The disk is full 16 bytes in, the close reports a failed write, or the
    # file cannot be cut to the new length: the file keeps every byte it had
    # (none, when there was none), under each of its names, and the reason
    # names it.
    mode, old, linked = ROUTES[route]
    folder = tmp_path / "folder"
    folder.mkdir()
    if old is not None:
        (folder / "saved.txt").write_bytes(old)
    if linked:
        os.link(folder / "saved.txt", folder / "other.txt")
    limit, env, why = (len(old) if mode == 1 else 0) + 16, None, "File too large"
    if failure != "a full disk":
        call = {"a failing close": "close", "a failing cut": "ftruncate"}[failure]
        limit, env, why = None, faulty(call, "saved.txt"), "Input/output error"
    if export == "LogMessage":
        status, error = in_child("log_beyond_a_limit", mode, limit, cwd=folder)
    else:
        status, error = in_child("save_beyond_a_limit", export, mode, limit, cwd=folder,
                                 env=env)
    names = ["other.txt"] if linked else []
    if old is not None or export == "LogMessage":  # a log is there once opened
        names.append("saved.txt")
    assert sorted(os.listdir(folder)) == names
    for name in names:
        assert (folder / name).read_bytes() == (old or b"")
    who = SAVERS[export][1] if export in SAVERS else "LogMessage"
    assert (status, error) == (1, f"{who}: cannot write saved.txt: {why}")


@pytest.mark.parametrize("export", ["ObsSaveFile", "TConSaveFile"])
def test_a_save_stops_at_its_first_failed_write(export, tmp_path):
    # What is left to save is not even formatted.
    assert in_child("save_many_beyond_a_limit", export, 16, cwd=tmp_path) == [1, 0]


def save_many_beyond_a_limit(export, limit):
    """In a child: a save of far more than one write takes at once, with
    writes limited to `limit` bytes. (status, the number of writes the save
    was given after its first failed one)."""
    name = SAVERS[export][0]
    with library(name) as lib:
        for k in range(1000):
            if name == "Obs":
                add(lib, satNum=1000 + k)
            else:
                assert lib.TConAddOne(20000.0 + k, 30.0, 0.1, 0.0, 0.0, 0.0) == 0
        old = file_size_limit(limit)
        status = getattr(lib, export)(b"saved.txt", 0, 0)
        resource.setrlimit(resource.RLIMIT_FSIZE, old)
        return status, lib.Standin_WritesAfterFailure()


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


# ---- saves in place ---------------------------------------------------------------------

NOBODY = 65534

SAVE_SETTINGS = """
import ctypes, resource, signal, sys
env, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
if int(sys.argv[4]):
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE,
                       (int(sys.argv[4]), resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
status = env.EnvSaveFile(sys.argv[3].encode(), 0, 0)
buf = ctypes.create_string_buffer(129)
root.GetLastErrMsg(buf)
print(status, buf.value.decode().rstrip())
"""


def save_settings(name, cwd, user=None, limit=0, env=None):
    """EnvSaveFile(name, 0, 0) in a child in `cwd`, as the user numbered
    `user` (None: ours), its writes limited to `limit` bytes (0: no limit),
    with the environment `env` (None: ours). (status, last error)."""
    prefix = [] if user is None else [
        "setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
    run = subprocess.run([*prefix, sys.executable, "-c", SAVE_SETTINGS,
                          support.standin_path("EnvConst"), support.standin_path("DllMain"),
                          name, str(limit)], cwd=cwd, capture_output=True, text=True, timeout=60,
                         env=env)
    assert run.returncode == 0, run.stderr
    status, _, error = run.stdout.strip().partition(" ")
    return int(status), error


@pytest.fixture
def open_folder():
    """A new folder that other users may reach (a test's own tmp_path lies
    in one only its owner may enter); removed afterwards."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="vorn-saves-"))
    folder.chmod(0o755)
    try:
        yield folder
    finally:
        shutil.rmtree(folder)


def as_nobody():
    if os.geteuid() != 0:
        pytest.skip("acting as another user needs root")
    probe = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                            "--clear-groups", sys.executable, "-c",
                            "import ctypes, sys; ctypes.CDLL(sys.argv[1])",
                            support.standin_path("EnvConst")],
                           capture_output=True, text=True, timeout=60)
    if probe.returncode != 0:
        pytest.skip(f"user {NOBODY} cannot load the stand-ins from here: "
                    f"{probe.stderr.strip().splitlines()[-1:]}")
    return NOBODY


@contextlib.contextmanager
def bind_mounted(source, target):
    if os.geteuid() != 0:
        pytest.skip("a bind mount needs root")
    run = subprocess.run(["mount", "--bind", str(source), str(target)], capture_output=True,
                         text=True, timeout=60)
    if run.returncode != 0:
        pytest.skip(f"no bind mount here: {run.stderr.strip()}")
    try:
        yield
    finally:
        subprocess.run(["umount", str(target)], check=True, timeout=60)


# Where a new file renamed over the old one cannot work or would cut links:
# what the folder holds (made in it), who saves "saved.txt" there, the names
# that must show the saved content, and a file mounted on another, if any.
IN_PLACE = {
    "a folder its user may not write": (
        lambda folder: os.chown(folder / "saved.txt", NOBODY, NOBODY), "nobody", ["saved.txt"],
        None),
    "a sticky folder, the file another's": (
        lambda folder: (folder.chmod(0o1777), (folder / "saved.txt").chmod(0o666)), "nobody",
        ["saved.txt"], None),
    "a bind-mounted file": (
        lambda folder: (folder / "outside.txt").write_bytes(KEPT), None,
        ["saved.txt", "outside.txt"], ("outside.txt", "saved.txt")),
    "the source of a bind mount": (
        lambda folder: (folder / "mounted.txt").write_bytes(b""), None,
        ["saved.txt", "mounted.txt"], ("saved.txt", "mounted.txt")),
    "other hard links": (
        lambda folder: os.link(folder / "saved.txt", folder / "other.txt"), None,
        ["saved.txt", "other.txt"], None),
}


@pytest.mark.parametrize("fails", [False, True], ids=["whole", "a full disk"])
@pytest.mark.parametrize("where", IN_PLACE)
def test_saves_where_no_new_file_can_replace_the_old_write_in_place(where, fails, open_folder,
                                                                   tmp_path):
    data = saved_bytes("EnvSaveFile", tmp_path)
    prepare, user, names, mount = IN_PLACE[where]
    user = as_nobody() if user == "nobody" else None
    folder = open_folder
    (folder / "saved.txt").write_bytes(KEPT)
    prepare(folder)
    with contextlib.ExitStack() as stack:
        if mount:
            stack.enter_context(bind_mounted(folder / mount[0], folder / mount[1]))
        before = os.stat(folder / "saved.txt")
        listed = sorted(os.listdir(folder))
        status, error = save_settings("saved.txt", folder, user, 16 if fails else 0)
        after = os.stat(folder / "saved.txt")
        assert sorted(os.listdir(folder)) == listed
        assert (after.st_ino, after.st_mode, after.st_uid, after.st_gid) == \
            (before.st_ino, before.st_mode, before.st_uid, before.st_gid)
        for name in names:
            assert (folder / name).read_bytes() == (KEPT if fails else data), name
    assert (status, error) == \
        ((1, "EnvSaveFile: cannot write saved.txt: File too large") if fails else (0, ""))


FORK_DURING_A_SAVE = """
import ctypes, os, sys, threading
tf = ctypes.CDLL(sys.argv[1])
tf.TConAddOne.argtypes = [ctypes.c_double] * 6
for k in range(5_000):
    assert tf.TConAddOne(20000.0 + k, 30.0, 0.125, -1.5, 0.25, 1e-300) == 0
name, file = sys.argv[2].encode(), os.stat(sys.argv[2])
statuses, stop = [], threading.Event()

def save_till_stopped():
    while not stop.is_set():
        statuses.append(tf.TConSaveFile(name, 0, 0))

def locked():
    # A lock on the file: a save in place is under way.
    inode = f"{os.major(file.st_dev):02x}:{os.minor(file.st_dev):02x}:{file.st_ino}"
    with open("/proc/locks") as f:
        return any(line.split()[5] == inode for line in f)

saving = threading.Thread(target=save_till_stopped)
saving.start()
while not locked():
    pass
done, go = os.pipe(), os.pipe()
pid = os.fork()
if pid == 0:
    # The child saves the file too, and lives on until the parent has saved
    # again (or is gone).
    ctypes.CDLL(None).prctl(1, 9)  # PR_SET_PDEATHSIG, SIGKILL
    os.write(done[1], b"%d" % tf.TConSaveFile(name, 0, 0))
    os.read(go[0], 1)
    os._exit(0)
stop.set()
saving.join()
child = int(os.read(done[0], 16))
statuses.append(tf.TConSaveFile(name, 0, 0))
os.write(go[1], b"x")
os.waitpid(pid, 0)
print(sorted(set(statuses)), child)
"""


def test_a_child_forked_during_a_save_in_place_holds_up_no_save(tmp_path):
    # The child inherits the saving thread's descriptor of the file, but not
    # the thread: a lock that came with the descriptor would stay taken
    # while the child lives, and the child's save and the parent's next one
    # would wait for it.
    path = tmp_path / "saved.txt"
    path.write_bytes(KEPT)
    os.link(path, tmp_path / "other.txt")
    run = subprocess.run([sys.executable, "-c", FORK_DURING_A_SAVE,
                          support.standin_path("TimeFunc"), str(path)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["[0]", "0"]


HOLD_A_LOCK = """
import fcntl, sys
with open(sys.argv[1], "r+") as f:
    fcntl.lockf(f, fcntl.LOCK_EX)
    print("locked", flush=True)
    sys.stdin.read()
"""


@contextlib.contextmanager
def locked_by_another(path):
    """`path` locked (fcntl's record lock on the whole file) by another
    process for the block."""
    holder = subprocess.Popen([sys.executable, "-c", HOLD_A_LOCK, str(path)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "locked\n"
        yield
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)


def test_a_save_in_place_waits_for_a_lock_only_for_a_while(tmp_path):
    # Saves of one file in place take turns through a lock on it, but one
    # that another keeps does not hold the save (and the interpreter lock of
    # a service's caller) for good.
    path = tmp_path / "saved.txt"
    path.write_bytes(KEPT)
    os.link(path, tmp_path / "other.txt")
    with locked_by_another(path):
        assert save_settings("saved.txt", tmp_path) == (
            1, "EnvSaveFile: cannot open saved.txt for writing: another writer holds a lock on it")
    assert path.read_bytes() == KEPT


def test_a_save_in_place_where_files_take_no_locks(faulty, tmp_path):
    # (a network file system whose lock service does not answer): saved as
    # before, without taking turns.
    path = tmp_path / "saved.txt"
    path.write_bytes(KEPT)
    os.link(path, tmp_path / "other.txt")
    assert save_settings("saved.txt", tmp_path, env=faulty("locks", "saved.txt")) == (0, "")
    assert (tmp_path / "other.txt").read_bytes() == saved_bytes("EnvSaveFile", tmp_path)


# Links in a sticky folder that every user may write (as /tmp): whose the
# folder is, whose the link, and whether a file is where it leads. The
# system follows such a link only for its owner, or where the link is the
# folder owner's (fs.protected_symlinks); a save follows the same rule
# whether or not the system is set to.
STICKY_LINKS = {
    "another user's link to my file": (0, NOBODY, True, "refused"),
    "another user's link to where I have none": (0, NOBODY, False, "refused"),
    # (leading to whatever the saver has open there: its standard error)
    "another user's link to a descriptor": (0, NOBODY, "/proc/self/fd/2", "refused"),
    "the folder owner's link": (NOBODY, NOBODY, True, "followed"),
    "my own link": (0, 0, True, "followed"),
}


@pytest.mark.parametrize("case", STICKY_LINKS)
def test_links_in_a_sticky_folder_are_followed_as_the_system_would(case, open_folder, tmp_path):
    if os.geteuid() != 0:
        pytest.skip("links of another user need root")
    folder_owner, link_owner, there, outcome = STICKY_LINKS[case]
    data = saved_bytes("EnvSaveFile", tmp_path)
    shared, mine = open_folder / "shared", open_folder / "mine"
    shared.mkdir(mode=0o1777)
    shared.chmod(0o1777)
    os.chown(shared, folder_owner, folder_owner)
    mine.mkdir(mode=0o700)
    target = there if isinstance(there, str) else mine / "important.txt"
    if there is True:
        target.write_bytes(KEPT)
    os.symlink(target, shared / "report.txt")
    os.lchown(shared / "report.txt", link_owner, link_owner)
    status, error = save_settings("report.txt", shared)
    if outcome == "refused":
        assert (status, error) == (
            1, "EnvSaveFile: cannot open report.txt for writing: Permission denied")
        assert sorted(os.listdir(mine)) == (["important.txt"] if there is True else [])
        assert there is not True or target.read_bytes() == KEPT
    else:
        assert (status, error) == (0, "")
        assert target.read_bytes() == data
    assert os.readlink(shared / "report.txt") == str(target)
    assert os.listdir(shared) == ["report.txt"]


# How a save cannot make its rename sure to survive a power loss: the call
# that fails, and whose the folder is and what its mode.
UNSYNCED = {
    "the folder's sync fails": ("fsync-folder", None, 0o755),
    "a folder its user may not read": ("syncfs", "nobody", 0o333),
}


@pytest.mark.parametrize("case", UNSYNCED)
def test_a_save_whose_rename_may_not_last_says_so(case, open_folder, faulty, tmp_path):
    # A save reported done survives a power loss; this one has replaced the
    # file all the same.
    call, user, mode = UNSYNCED[case]
    user = as_nobody() if user == "nobody" else None
    data = saved_bytes("EnvSaveFile", tmp_path)
    folder = open_folder / "folder"
    folder.mkdir()
    (folder / "saved.txt").write_bytes(KEPT)
    if user is not None:
        for path in (folder, folder / "saved.txt"):
            os.chown(path, user, user)
    folder.chmod(mode)
    status, error = save_settings("saved.txt", folder, user, env=faulty(call, str(folder)))
    folder.chmod(0o755)
    assert (status, error) == (1, "EnvSaveFile: cannot write saved.txt: Input/output error; "
                                  "the new content is in place but may not survive a power loss")
    assert os.listdir(folder) == ["saved.txt"]
    assert (folder / "saved.txt").read_bytes() == data


def access_list(*entries):
    """A POSIX access list as the system keeps it in an attribute: entries of
    (tag, permissions, user or group id), tags "user", "group" (of the owner
    when no id is given), "mask" and "other"."""
    tags = {"user": (1, 2), "group": (4, 8), "mask": (0x10, 0x10), "other": (0x20, 0x20)}
    return struct.pack("<I", 2) + b"".join(
        struct.pack("<HHI", tags[tag][ident is not None], perm,
                    0xFFFFFFFF if ident is None else ident) for tag, perm, ident in entries)


def attributes(path):
    return {name: os.getxattr(path, name) for name in sorted(os.listxattr(path))}


def gives_others_nothing():
    return access_list(("user", 6, None), ("group", 4, None), ("other", 0, None))


def gives_nobody_more():
    return access_list(("user", 6, None), ("user", 6, NOBODY), ("group", 4, None),
                       ("mask", 6, None), ("other", 0, None))


@pytest.fixture
def access_lists(tmp_path):
    try:
        os.setxattr(tmp_path, "system.posix_acl_default", gives_others_nothing())
        os.removexattr(tmp_path, "system.posix_acl_default")
    except OSError as e:
        pytest.skip(f"no access lists here: {e}")


@pytest.mark.parametrize("default", [gives_others_nothing, gives_nobody_more])
def test_a_new_file_gets_what_a_plain_open_gives_it(default, tmp_path, access_lists):
    # Where the folder has a default access list, it and not the umask says
    # what a new file allows: the file is as open() would make it.
    folder = tmp_path / "folder"
    folder.mkdir()
    os.setxattr(folder, "system.posix_acl_default", default())
    os.close(os.open(folder / "plain.txt", os.O_WRONLY | os.O_CREAT, 0o666))
    assert save_settings("saved.txt", folder) == (0, "")
    made, plain = folder / "saved.txt", folder / "plain.txt"
    assert (os.stat(made).st_mode, attributes(made)) == (os.stat(plain).st_mode, attributes(plain))


# What the old file carries, and the folder's default access list, if any
KEPT_ATTRIBUTES = {
    "an access list and an attribute": (
        {"system.posix_acl_access": access_list(("user", 6, None), ("user", 4, NOBODY),
                                                ("group", 4, None), ("mask", 4, None),
                                                ("other", 0, None)),
         "user.origin": b"from here"}, None),
    "nothing, in a folder that gives more": ({}, gives_nobody_more),
}


@pytest.mark.parametrize("case", KEPT_ATTRIBUTES)
def test_a_replacing_save_keeps_the_access_list_and_attributes(case, tmp_path, access_lists):
    kept, default = KEPT_ATTRIBUTES[case]
    path = tmp_path / "saved.txt"
    path.write_bytes(KEPT)
    path.chmod(0o640)
    for name, value in kept.items():
        os.setxattr(path, name, value)
    if default:
        os.setxattr(tmp_path, "system.posix_acl_default", default())
    before = (os.stat(path).st_mode, attributes(path))
    assert save_settings("saved.txt", tmp_path) == (0, "")
    assert (os.stat(path).st_mode, attributes(path)) == before
    assert path.read_bytes() == saved_bytes("EnvSaveFile", tmp_path)


SAVE_OVER_A_LARGE_FILE = """
import ctypes, resource, sys
env, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
status = env.EnvSaveFile(sys.argv[3].encode(), 0, 0)
print(status, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""


def test_a_small_save_in_place_over_a_large_file_takes_little_memory(tmp_path):
    # What a save overwrites is kept to be put back; the old file's tail,
    # cut only once all else succeeded, never needs to be.
    path = tmp_path / "saved.txt"
    with open(path, "wb") as f:
        f.write(KEPT)
        f.truncate(1 << 29)  # half a gigabyte, sparse
    os.link(path, tmp_path / "other.txt")
    run = subprocess.run([sys.executable, "-c", SAVE_OVER_A_LARGE_FILE,
                          support.standin_path("EnvConst"), support.standin_path("DllMain"),
                          str(path)], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    status, grown = map(int, run.stdout.split())
    assert status == 0 and grown < 64 << 10, f"grew by {grown} kB"
    assert path.read_bytes() == saved_bytes("EnvSaveFile", tmp_path)


# ---- descriptors, other writers ------------------------------------------------------

WRITE_AROUND_A_SAVE = """
import ctypes, os, resource, signal, sys, threading
env, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
fd, limit = int(sys.argv[4]), int(sys.argv[6])
name = sys.argv[3].format(fd=fd, tid=threading.get_native_id())
os.write(fd, b"before\\n")
old = resource.getrlimit(resource.RLIMIT_FSIZE)
if limit:
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, old[1]))
status = env.EnvSaveFile(name.encode(), int(sys.argv[5]), 0)
resource.setrlimit(resource.RLIMIT_FSIZE, old)
os.write(fd, b"after\\n")
buf = ctypes.create_string_buffer(129)
root.GetLastErrMsg(buf)
with open(sys.argv[7], "w") as f:
    f.write(f"{status} {buf.value.decode().rstrip()}")
"""


def write_around_a_save(tmp_path, name, opened, old, mode=0, limit=0, cwd=None):
    """A child writes "before", saves the settings to `name` (a template of
    {fd}, its descriptor of out.txt, and {tid}, its thread's id), then writes
    "after", all at that descriptor, with writes limited to `limit` bytes (0:
    no limit). out.txt holds `old` and is opened with `opened`: ">" (cut),
    ">>" (to append) or "<>" (to read and write at its start), as a shell
    opens it, or "w" (to write only, at its start). (status, last error,
    what out.txt holds then)."""
    out = tmp_path / "out.txt"
    out.write_bytes(old)
    flags = {">": os.O_WRONLY | os.O_TRUNC, ">>": os.O_WRONLY | os.O_APPEND, "<>": os.O_RDWR,
             "w": os.O_WRONLY}
    fd = os.open(out, flags[opened])
    try:
        target = {"/dev/stdout": 1, "/dev/stderr": 2}.get(name, fd)
        streams = {"stdout": fd} if target == 1 else {"stderr": fd} if target == 2 else {}
        run = subprocess.run([sys.executable, "-c", WRITE_AROUND_A_SAVE,
                              support.standin_path("EnvConst"), support.standin_path("DllMain"),
                              name, str(target), str(mode), str(limit),
                              str(tmp_path / "result.txt")],
                             cwd=cwd or tmp_path, pass_fds=[fd], timeout=60, **streams)
    finally:
        os.close(fd)
    assert run.returncode == 0
    status, _, error = (tmp_path / "result.txt").read_text().partition(" ")
    return int(status), error, out.read_bytes()


# Names of a descriptor: the name, and the folder it is given from (None:
# the test's own)
DESCRIPTOR_NAMES = [
    ("/dev/stdout", None), ("/dev/stderr", None), ("/dev/fd/{fd}", None),
    ("/proc/self/fd/{fd}", None), ("//dev/fd/{fd}", None), ("/dev/./fd/{fd}", None),
    ("/dev/../dev/fd/{fd}", None), ("/proc/self/../self/fd/{fd}", None),
    ("/proc/self/task/{tid}/fd/{fd}", None), ("/proc/thread-self/fd/{fd}", None),
    ("fd/{fd}", "/dev")]


@pytest.mark.parametrize("name, cwd, redirect, mode", [
    *((name, cwd, redirect, 0) for name, cwd in DESCRIPTOR_NAMES for redirect in [">", ">>"]),
    (*DESCRIPTOR_NAMES[0], ">", 1)])
def test_names_that_lead_to_an_open_descriptor_are_written_at_it(name, cwd, redirect, mode,
                                                                 tmp_path):
    # As a shell user expects of `program > out.txt` (or >>): what the program
    # writes before and after the save stays around it, however the name is
    # spelt.
    data = saved_bytes("EnvSaveFile", tmp_path)
    assert write_around_a_save(tmp_path, name, redirect, b"kept\n", mode, cwd=cwd) == (
        0, "", (b"kept\n" if redirect == ">>" else b"") + b"before\n" + data + b"after\n")


WRITE_ONLY = """
import ctypes, os, sys
env, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
fd = os.open("f.txt", os.O_WRONLY)
status = env.EnvSaveFile(f"/dev/fd/{fd}".encode(), 0, 0)
buf = ctypes.create_string_buffer(129)
root.GetLastErrMsg(buf)
print(status, buf.value.decode().rstrip())
"""


def test_a_save_at_a_descriptor_of_a_file_its_writer_may_not_read(open_folder, tmp_path):
    # (a write-only descriptor, not truncated, on a file of mode 0200): saved
    # as it was before saves kept what they overwrite.
    user = as_nobody()
    data = saved_bytes("EnvSaveFile", tmp_path)
    path = open_folder / "f.txt"
    path.write_bytes(b"K" * (len(data) + 10))
    os.chown(path, user, user)
    path.chmod(0o200)
    child = subprocess.run(["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups",
                            sys.executable, "-c", WRITE_ONLY, support.standin_path("EnvConst"),
                            support.standin_path("DllMain")],
                           cwd=open_folder, capture_output=True, text=True, timeout=60)
    assert child.stdout == "0 \n", child.stdout + child.stderr
    assert path.read_bytes() == data + b"K" * 10


@pytest.mark.parametrize("opened, old, left", [
    (">", b"kept\n", b"before\nafter\n"),
    (">>", b"kept\n", b"kept\nbefore\nafter\n"),
    # (at the start of a file shorter than the save: overwritten, then longer)
    ("<>", b"K" * 20, b"before\nafter\n" + b"K" * 7),
    ("w", b"K" * 20, b"before\nafter\n" + b"K" * 7)])
def test_a_failed_save_at_a_descriptor_leaves_what_is_around_it(opened, old, left, tmp_path):
    # The save fails 30 bytes into the file: what it wrote goes, what it
    # overwrote comes back, and the program's next write lands where it
    # would have without the save (no hole before it).
    assert write_around_a_save(tmp_path, "/dev/stdout", opened, old, limit=30) == (
        1, "EnvSaveFile: cannot write /dev/stdout: File too large", left)


SAVE_OVER_AND_OVER = """
import ctypes, sys
env, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
env.EnvSetGeoIdx(int(sys.argv[4]))
assert env.EnvSaveFile(f"version-{sys.argv[4]}.txt".encode(), 0, 0) == 0
errors = []
for k in range(int(sys.argv[5])):
    if env.EnvSaveFile(sys.argv[3].encode(), 0, 0) != 0:
        buf = ctypes.create_string_buffer(129)
        root.GetLastErrMsg(buf)
        errors.append(buf.value.decode().rstrip())
print(len(errors), errors[:3])
"""


@pytest.mark.parametrize("where", ["a new file each time", "in place"])
def test_two_processes_saving_one_file_at_once_both_succeed(where, tmp_path):
    # Each save leaves one whole version, and so does the last; nothing
    # fails because the other save replaced the file meanwhile. (A reader
    # sees only whole versions where each is a new file; in place, one can
    # see a save under way.)
    (tmp_path / "saved.txt").write_bytes(KEPT)
    if where == "in place":
        os.link(tmp_path / "saved.txt", tmp_path / "other.txt")
    savers = [subprocess.Popen([sys.executable, "-c", SAVE_OVER_AND_OVER,
                                support.standin_path("EnvConst"),
                                support.standin_path("DllMain"), "saved.txt", str(geo), "300"],
                               cwd=tmp_path, stdout=subprocess.PIPE, text=True)
               for geo in (72, 84)]
    seen = set()
    try:
        while any(p.poll() is None for p in savers):
            seen.add((tmp_path / "saved.txt").read_bytes())
        results = [p.communicate(timeout=120)[0] for p in savers]
    finally:
        for p in savers:
            p.kill()
            p.wait()
    assert results == ["0 []\n", "0 []\n"]
    versions = {(tmp_path / f"version-{geo}.txt").read_bytes() for geo in (72, 84)}
    assert where == "in place" or seen <= versions | {KEPT}
    assert (tmp_path / "saved.txt").read_bytes() in versions


def test_two_threads_saving_one_file_at_once_both_succeed(registry, tmp_path):
    # One calls the library through ctypes, which lets go of the interpreter
    # lock, so that the lock does not take their saves in turns.
    from vorn.services.env_const_service import EnvConstService
    name = str(tmp_path / "saved.txt")
    service = EnvConstService()
    results = {"ctypes": [], "service": []}
    with library("EnvConst") as lib:
        def through_ctypes():
            for _ in range(300):
                results["ctypes"].append(lib.EnvSaveFile(name.encode(), 0, 0))

        thread = threading.Thread(target=through_ctypes)
        thread.start()
        for _ in range(300):
            results["service"].append(service.EnvSaveFile(name, 0, 0))
        thread.join()
    assert results == {"ctypes": [0] * 300, "service": [0] * 300}, last_error()
    assert (tmp_path / "saved.txt").read_bytes() == saved_bytes("EnvSaveFile", tmp_path)


@pytest.mark.parametrize("before", [None, 0o640], ids=["new", "mode 640"])
def test_a_file_being_written_is_readable_by_its_owner_only(before, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    umask = os.umask(0)
    os.umask(umask)
    with library("Obs") as obs:
        pathlib.Path("cards.txt").write_text(cards(obs, range(60_000)))
        assert obs.ObsLoadFile(b"cards.txt") == 0
        seen = set()  # (mode, size) of the new file
        size = len(pathlib.Path("cards.txt").read_bytes())
        for _ in range(5):  # till it is seen while written, as a busy machine may not let it
            if os.path.exists("saved.txt"):
                os.remove("saved.txt")
            if before is not None:
                pathlib.Path("saved.txt").write_bytes(KEPT)
                os.chmod("saved.txt", before)
            result = []
            save = threading.Thread(
                target=lambda: result.append(obs.ObsSaveFile(b"saved.txt", 0, 0)))
            save.start()  # ctypes lets go of the interpreter lock during the call
            while save.is_alive():
                for entry in os.scandir():
                    if entry.name.startswith(".saved.txt"):
                        with contextlib.suppress(FileNotFoundError):
                            st = entry.stat()
                            seen.add((st.st_mode & 0o777, st.st_size))
            save.join()
            assert result == [0] and os.stat("saved.txt").st_size == size
            assert os.stat("saved.txt").st_mode & 0o777 == (before or 0o666 & ~umask)
            if any(n < size for _, n in seen):
                break
        obs.ObsRemoveAll()
    assert any(n < size for _, n in seen), "the new file was never seen while written"
    assert {mode for mode, n in seen if n < size} == {0o600}


LOGGER = """
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)
n = 0
while not os.path.exists(sys.argv[2]):
    os.write(fd, b"logger %08d\\n" % n)
    n += 1
print(n)
"""


def append_beyond_a_limit(cards, name, limit):
    """In a child: the observations of `cards` appended to `name` with
    writes limited to `limit` bytes. (status, last error)."""
    with library("Obs") as obs:
        assert obs.ObsLoadFile(cards.encode()) == 0
        old = file_size_limit(limit)
        status = obs.ObsSaveFile(name.encode(), 1, 0)
        resource.setrlimit(resource.RLIMIT_FSIZE, old)
        return status, last_error()


def test_a_failed_append_leaves_what_another_writer_appended(tmp_path):
    # A logger appends lines while a save appends observations and fails:
    # the logger's lines all stay, and so does what the save appended among
    # them, which the message says.
    with library("Obs") as obs:
        (tmp_path / "cards.txt").write_text(cards(obs, range(60_000)))
    log = tmp_path / "log.txt"
    log.write_bytes(KEPT)
    logger = subprocess.Popen([sys.executable, "-c", LOGGER, str(log), str(tmp_path / "stop")],
                              stdout=subprocess.PIPE, text=True)
    try:
        while log.stat().st_size < len(KEPT) + 10_000:
            time.sleep(0.001)
        status, error = in_child("append_beyond_a_limit", "cards.txt", "log.txt",
                                 log.stat().st_size + (8 << 20), cwd=tmp_path)
    finally:
        (tmp_path / "stop").touch()
        lines = int(logger.communicate(timeout=60)[0])
    text = log.read_bytes()
    assert text.startswith(KEPT)
    assert re.findall(rb"logger (\d{8})\n", text) == [b"%08d" % n for n in range(lines)]
    # (Where the logger did not write while the save ran, as on a busy
    # machine it may not, the save's bytes lie at the end, its own: removed.)
    if b"B3 " in text:
        assert (status, error) == (1, "Obs: cannot write log.txt: File too large; what it "
                                      "appended stays, as others wrote to the file since")
    else:
        assert (status, error) == (1, "Obs: cannot write log.txt: File too large")


def test_a_failed_append_leaves_its_bytes_to_a_writer_holding_a_lock(tmp_path):
    # A writer that locks the file while it appends (as mail delivery does)
    # may be appending after the save's bytes: they stay.
    with library("Obs") as obs:
        (tmp_path / "cards.txt").write_text(cards(obs, range(100)))
    log = tmp_path / "log.txt"
    log.write_bytes(KEPT)
    with locked_by_another(log):
        status, error = in_child("append_beyond_a_limit", "cards.txt", "log.txt",
                                 len(KEPT) + 1000, cwd=tmp_path)
    assert (status, error) == (1, "Obs: cannot write log.txt: File too large; what it appended "
                                  "stays, as another writer holds a lock on the file")
    assert len(log.read_bytes()) == len(KEPT) + 1000


SAVE_WHEN_TOLD = """
import ctypes, sys
env, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
print("ready", flush=True)
sys.stdin.readline()
status = env.EnvSaveFile(b"saved.txt", 0, 0)
buf = ctypes.create_string_buffer(129)
root.GetLastErrMsg(buf)
print(status, buf.value.decode().rstrip())
"""


def test_names_another_made_beside_the_file_do_not_stop_a_save(tmp_path):
    # Another user who may write in the folder can make any name there
    # before a save; whatever names a save's new file takes, some are free.
    (tmp_path / "saved.txt").write_bytes(KEPT)
    saver = subprocess.Popen([sys.executable, "-c", SAVE_WHEN_TOLD,
                              support.standin_path("EnvConst"), support.standin_path("DllMain")],
                             cwd=tmp_path, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True)
    try:
        assert saver.stdout.readline() == "ready\n"
        taken = {f".saved.txt.{saver.pid:x}.{k:x}" for k in range(100)}  # as they were named
        for name in taken:
            (tmp_path / name).write_bytes(b"")
        out, _ = saver.communicate("go\n", timeout=60)
    finally:
        saver.kill()
        saver.wait()
    assert out == "0 \n"
    assert set(os.listdir(tmp_path)) == taken | {"saved.txt"}


def save_while_changing_folders(saves):
    """In a child: `saves` saves of the relative name "saved.txt" on a
    thread of their own, while this one makes "a" and "b" current in turn.
    (the statuses, what each folder holds)."""
    os.mkdir("a")
    os.mkdir("b")
    statuses = []
    with saver("EnvSaveFile") as (save, _):
        thread = threading.Thread(target=lambda: statuses.extend(
            save("saved.txt", 0) for _ in range(saves)))
        os.chdir("a")
        thread.start()  # ctypes lets go of the interpreter lock during the call
        while thread.is_alive():
            os.chdir("../b" if os.getcwd().endswith("a") else "../a")
        thread.join()
    os.chdir("..")
    return sorted(set(statuses)), sorted(os.listdir("a")), sorted(os.listdir("b"))


def test_a_save_of_a_relative_name_is_whole_while_the_directory_changes(tmp_path):
    # Each save makes its file in one folder and renames it there.
    statuses, a, b = in_child("save_while_changing_folders", 300, cwd=tmp_path)
    assert statuses == [0]
    assert set(a + b) == {"saved.txt"}


@pytest.mark.parametrize("mode", [0, 1])
@pytest.mark.parametrize("export", SAVERS)
def test_saves_name_the_file_and_the_reason(export, mode, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with saver(export) as (save, who):
        for name, message in [
                ("", f"{who}: no file name was given"),
                ("missing/", f"{who}: cannot open missing/ for writing: No such file or directory"),
                ("missing/saved.txt",
                 f"{who}: cannot open missing/saved.txt for writing: No such file or directory"),
                (".", f"{who}: cannot open . for writing: Is a directory")]:
            assert save(name, mode) == 1
            assert last_error() == message
    assert os.listdir(tmp_path) == []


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
                ("", f"{who}: no file name was given"),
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
