"""Waits for a singleton construction under way in another thread: they never
close a cycle, never outlive a fork and never hold up an interpreter that is
finalising; threads that start services at once all get them; an import
retried after a failure keeps the classes it made. Each case runs in a
process of its own, which must end in time."""
import os
import re
import subprocess
import sys
import textwrap

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
# The address sanitizer's runtime (GCC 12's) stops on a thread that the
# interpreter unwinds at exit: a check of its own fails as it unpoisons the
# stack (PlatformUnpoisonStacks), whatever the code unwound.
UNWOUND_AT_EXIT = pytest.mark.skipif(
    "libasan" in os.environ.get("LD_PRELOAD", ""),
    reason="the address sanitizer's runtime cannot follow a thread unwound at exit")


def run(code, timeout=60, env=None):
    """`code` in a new interpreter (with the tests' folder importable): its
    return code and output; a hang fails the test."""
    try:
        child = subprocess.run(
            [sys.executable, "-X", "faulthandler", "-c", textwrap.dedent(code)],
            cwd=HERE, capture_output=True, text=True, timeout=timeout,
            env=dict(os.environ, **(env or {}),
                     PYTHONPATH=os.pathsep.join([HERE, os.environ.get("PYTHONPATH", "")])))
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode(errors="replace") + (e.stderr or b"").decode(errors="replace")
        pytest.fail(f"hung for {timeout} s:\n{out[-3000:]}")
    return child.returncode, child.stdout + child.stderr


# ---- crossed constructions --------------------------------------------------------

CROSSED = """
import threading
from vorn.metasingleton import Metasingleton

N = {n}
gate = threading.Barrier(N)
refused = []

def make(k):
    # The k-th class, once built by thread k, calls the next one; built by any
    # other thread (after a refusal) it calls nothing.
    def __init__(self):
        if threading.current_thread().name == str(k):
            gate.wait()
            classes[(k + 1) % N]()
    return Metasingleton(f"C{{k}}", (), {{"__init__": __init__}})

classes = [make(k) for k in range(N)]

def build(k):
    try:
        classes[k]()
    except RuntimeError as e:
        refused.append(str(e))

threads = [threading.Thread(target=build, args=(k,), name=str(k)) for k in range(N)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(len(refused), all(c() is c() for c in classes))
print(refused[0] if refused else "")
"""


@pytest.mark.parametrize("n", [2, 3])
def test_constructions_that_wait_for_each_other_in_a_ring_end(n):
    """Thread k builds class k, which calls class k+1: the thread whose wait
    would close the ring is refused, naming the classes; the others finish
    and every class keeps one instance."""
    code, out = run(CROSSED.format(n=n), timeout=30)
    assert code == 0, out
    first, message = out.splitlines()[:2]
    assert first == "1 True"
    assert message.startswith("waiting for C") and "would deadlock" in message
    assert all(f"C{k}" in message for k in range(n)), message


SERVICES_CROSSED = """
import threading, time
import vorn.standin
from vorn.services.services import Services
from vorn.services.obs_service import ObsService
from vorn.services.time_func_service import TimeFuncService

Services().initialize(vorn.standin.FOLDER)
obs_started = threading.Event()
refused = []
plain = Services.initialize_service

def initialize_service(self, service):
    # What a collector's callback run inside TimeFuncService's construction
    # does: call ObsService, which another thread is building and which
    # waits for TimeFuncService.
    if type(service).__name__ == "TimeFuncService" and threading.current_thread().name == "time":
        obs_started.wait()
        time.sleep(0.3)
        try:
            ObsService()
        except RuntimeError as e:
            refused.append(str(e))
    return plain(self, service)

Services.initialize_service = initialize_service

def obs():
    obs_started.set()
    ObsService()

threads = [threading.Thread(target=TimeFuncService, name="time"), threading.Thread(target=obs)]
for t in threads:
    t.start()
for t in threads:
    t.join()
names = [type(s).__name__ for s in Services()._service_list]
print(refused)
print(ObsService() is ObsService(), TimeFuncService() is TimeFuncService(),
      names.count("ObsService"), names.count("TimeFuncService"))
"""


def test_a_service_called_inside_the_construction_of_one_it_needs_ends():
    code, out = run(SERVICES_CROSSED, timeout=30)
    assert code == 0, out
    refused, counts = out.splitlines()[:2]
    assert "would deadlock" in refused and "ObsService" in refused and "TimeFuncService" in refused
    assert counts == "True True 1 1"


# ---- forks --------------------------------------------------------------------------

FORKED = """
import os, sys, threading, time, warnings
from vorn.metasingleton import Metasingleton

warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
inside = threading.Event()

class Slow(metaclass=Metasingleton):
    def __init__(self):
        inside.set()
        time.sleep(1.0)

threading.Thread(target=Slow).start()
inside.wait()
# Waiters too: a fork can land while one holds what waits are made of.
for _ in range(6):
    threading.Thread(target=Slow).start()
for round in range(20):
    time.sleep(0.005)
    pid = os.fork()
    if pid == 0:
        # Only this thread exists here: the construction under way is forgotten.
        made = Slow()
        os._exit(0 if made is Slow() else 3)
    _, status = os.waitpid(pid, 0)
    if status != 0:
        print("child", round, "status", status)
        sys.exit(1)
print("ok", Slow() is Slow())
"""


def test_a_fork_during_a_construction_leaves_the_child_free_to_construct():
    code, out = run(FORKED, timeout=30)
    assert (code, out.strip()) == (0, "ok True"), out


# ---- signal handlers inside a wait ---------------------------------------------

# The main thread waits for X, which thread B constructs; a signal handler
# runs inside that wait.
HANDLER_IN_WAIT = """
import os, signal, sys, threading, time, warnings
from vorn.metasingleton import Metasingleton

warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
{script}
"""

HANDLER_CASES = {
    # The handler forks: the child goes back into a wait whose construction's
    # owner does not exist there, and must construct X itself.
    "fork": ("""
in_x = threading.Event()
in_child = False

class X(metaclass=Metasingleton):
    def __init__(self):
        if threading.current_thread().name == "B":
            in_x.set()
            time.sleep(1.0)

def fork(*_):
    global in_child
    pid = os.fork()
    if pid == 0:
        in_child = True
        return
    _, status = os.waitpid(pid, 0)
    print("child", os.waitstatus_to_exitcode(status))

signal.signal(signal.SIGALRM, fork)
threading.Thread(target=X, name="B").start()
in_x.wait()
signal.setitimer(signal.ITIMER_REAL, 0.1)
x = X()
if in_child:
    os._exit(0 if x is X() else 3)
print(x is X())
""", "child 0\nTrue"),
    # The handler constructs Z, which B then calls: B waits for the handler,
    # which finishes Z; nothing would deadlock.
    "constructs what another waits for": ("""
in_x, in_z = threading.Event(), threading.Event()
refused = []

class Z(metaclass=Metasingleton):
    def __init__(self):
        in_z.set()
        time.sleep(0.6)

class X(metaclass=Metasingleton):
    def __init__(self):
        in_x.set()
        in_z.wait()
        try:
            Z()
        except RuntimeError as e:
            refused.append(str(e))

signal.signal(signal.SIGALRM, lambda *_: Z())
b = threading.Thread(target=X)
b.start()
in_x.wait()
signal.setitimer(signal.ITIMER_REAL, 0.1)
X()
b.join()
print(refused, X() is X(), Z() is Z())
""", "[] True True"),
    # While the handler runs, B calls Y, which the main thread constructs:
    # no deadlock yet, so B waits. Once the handler returns, the main
    # thread's wait for X would close the ring, and is refused.
    "returns into a ring": ("""
in_x, handled = threading.Event(), threading.Event()
refused = []

class X(metaclass=Metasingleton):
    def __init__(self):
        in_x.set()
        handled.wait()
        Y()

class Y(metaclass=Metasingleton):
    def __init__(self):
        if threading.current_thread() is threading.main_thread():
            threading.Thread(target=X).start()
            in_x.wait()
            try:
                X()
            except RuntimeError as e:
                refused.append(str(e))

def handler(*_):
    handled.set()
    time.sleep(0.3)

signal.signal(signal.SIGALRM, handler)
signal.setitimer(signal.ITIMER_REAL, 0.1)
y = Y()
print(refused, y is Y(), X() is X())
""", "['waiting for X() would deadlock: its construction in another thread waits for Y(), "
     "which this thread is constructing'] True True"),
}


@pytest.mark.parametrize("case", sorted(HANDLER_CASES))
def test_a_signal_handler_run_inside_a_wait(case):
    """While a waiting thread runs Python code from inside its wait, it waits
    for nothing; each of its short waits is checked anew; a child forked
    there forgets the construction it waited for."""
    script, expected = HANDLER_CASES[case]
    code, out = run(HANDLER_IN_WAIT.format(script=script), timeout=30)
    assert (code, out.strip()) == (0, expected), out


# A fork hook registered before the package was imported runs in the child
# before the package's own, and calls a class that another thread of the
# parent was constructing: the child constructs it.
HOOK_FIRST = """
import os, threading, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running

def in_child():
    if "Slow" in globals():
        Slow()
        print("constructed", flush=True)

os.register_at_fork(after_in_child=in_child)
from vorn.metasingleton import Metasingleton
inside = threading.Event()

class Slow(metaclass=Metasingleton):
    def __init__(self):
        inside.set()
        time.sleep(1)

threading.Thread(target=Slow).start()
inside.wait()
pid = os.fork()
if pid == 0:
    os._exit(0)
print(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
"""


def test_a_fork_hook_run_before_the_package_s_own_constructs():
    code, out = run(HOOK_FIRST, timeout=30)
    assert (code, out.split()) == (0, ["constructed", "0"]), out


# A thread builds TimeFuncService, taking `slow` seconds over it; the script
# goes on once it has begun.
SLOW_TIME_FUNC = """
import sys, threading, time, types, warnings
import vorn.standin
from vorn.services.services import Services
from vorn.services.obs_service import ObsService
from vorn.services.time_func_service import TimeFuncService

warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
Services().initialize(vorn.standin.FOLDER)
inside = threading.Event()
plain = Services.initialize_service

def initialize_service(self, service):
    if type(service).__name__ == "TimeFuncService" and threading.current_thread().name == "slow":
        inside.set()
        time.sleep({slow})
    return plain(self, service)

Services.initialize_service = initialize_service
threading.Thread(target=TimeFuncService, name="slow", daemon={daemon}).start()
inside.wait()
"""

POOL = SLOW_TIME_FUNC.format(slow=1.0, daemon=False) + """
import multiprocessing

def tai(utc):
    return TimeFuncService().UTCToTAI(utc)

with multiprocessing.get_context("fork").Pool(2) as pool:
    print(pool.map(tai, [25000.5, 25001.5]))
"""


def test_a_fork_based_pool_started_during_a_construction_gets_the_service():
    code, out = run(POOL, timeout=30)
    assert code == 0 and out.strip() == "[25000.5, 25001.5]", out


# ---- exits ----------------------------------------------------------------------------

EXIT_WAITING = SLOW_TIME_FUNC + """
for _ in range(3):  # they wait for TimeFuncService as the interpreter exits
    threading.Thread(target=ObsService, daemon=True).start()
time.sleep(0.1)

class Late:
    # A finaliser that lets other threads run while the interpreter finalises.
    def __del__(self, sleep=time.sleep):
        sleep(0.2)

sys.modules["holder"] = types.ModuleType("holder")
sys.modules["holder"].late = Late()
"""


def run_many(code, times=20):
    """`code` run `times` times, two at a time: each must end with return
    code 0 and no output."""
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for result in pool.map(lambda _: run(code, timeout=30), range(times)):
            assert result == (0, ""), result[1]


@UNWOUND_AT_EXIT
@pytest.mark.parametrize("slow", [0.2, 5.0])
def test_exit_while_daemon_threads_wait_for_a_construction(slow):
    """The interpreter ends daemon threads as they take its lock back while it
    finalises (the constructing one too, when its sleep ends then): by
    unwinding them, which must pass through every frame of the package."""
    run_many(EXIT_WAITING.format(slow=slow, daemon=True))


# A finaliser that lets daemon threads wake while the interpreter finalises.
LATE = """
class Late:
    def __del__(self, sleep=time.sleep):
        sleep({late})

sys.modules["holder"] = types.ModuleType("holder")
sys.modules["holder"].late = Late()
"""

# Frames of the package that hold references while Python code they called
# sleeps, as the interpreter finalises: the arguments' tuple of a call of a
# singleton class that waits for a construction; the bound method (the
# instance's last reference) of an override that a conversion calls, on an
# instance with a finaliser of its own.
HOLDING = {
    "waiting with arguments": """
import sys, threading, time, types
from vorn.metasingleton import Metasingleton

inside = threading.Event()

class Slow(metaclass=Metasingleton):
    def __init__(self, *args):
        inside.set()
        time.sleep(5)

threading.Thread(target=Slow, daemon=True).start()
inside.wait()
for _ in range(8):
    threading.Thread(target=Slow, args=(object(),), daemon=True).start()
time.sleep(0.1)
""" + LATE.format(late=0.2),
    "override running": """
import os, sys, threading, time, types
from vexlib.vector3 import Vector3
from vorn.astro.convert import Convert

inside = threading.Event()

class V(Vector3):
    def magnitude(self, sleep=time.sleep):
        inside.set()
        sleep(0.1)
        return 6400.0

    def __del__(self, finalised=[0]):
        finalised[0] += 1  # (Python code: run without the interpreter, it crashes)

def convert():
    Convert.efg_to_llh(V(6378.0, 100.0, 200.0))

for _ in range(4):
    threading.Thread(target=convert, daemon=True).start()
inside.wait()
""" + LATE.format(late=0.3),
    # The same once a subinterpreter has existed (which turns the
    # interpreter's own check of its lock off for good before 3.12).
    "override running, after a subinterpreter": """
try:
    import _interpreters as interpreters
except ImportError:
    import _xxsubinterpreters as interpreters
interpreters.destroy(interpreters.create())
""",
    # The same when the interpreter's exit callbacks are cleared (so the
    # package hears of the exit only as it finalises).
    "override running, exit callbacks cleared": """
import atexit
atexit._clear()
""",
    # A module first imported while the exit callbacks run: its own
    # callback, registered then, never runs.
    "waiting, imported during the exit callbacks": """
import atexit, threading, time
exiting = threading.Event()
atexit.register(lambda: (exiting.set(), time.sleep(0.3)))
import vexlib.vector3
inside = threading.Event()

def worker(first):
    exiting.wait()
    from vorn.metasingleton import Metasingleton
    global Slow
    if first:
        class Slow(metaclass=Metasingleton):
            def __init__(self, *args):
                inside.set()
                time.sleep(5)
        Slow()
    else:
        inside.wait()
        Slow(object())

threading.Thread(target=worker, args=(True,), daemon=True).start()
for _ in range(16):
    threading.Thread(target=worker, args=(False,), daemon=True).start()
""",
    # Both, in threads that wake every moment of the interpreter's end.
    "at every moment": """
import random, sys, threading, time
from vexlib.vector3 import Vector3
from vorn.astro.convert import Convert
from vorn.metasingleton import Metasingleton

class V(Vector3):
    def magnitude(self, sleep=time.sleep, random=random.random):
        sleep(random() * 0.002)
        return 6400.0

class Slow(metaclass=Metasingleton):
    def __init__(self, *args, sleep=time.sleep):
        sleep(60)

def convert():
    while True:
        Convert.efg_to_llh(V(6378.0, 100.0, 200.0))

threading.Thread(target=Slow, daemon=True).start()
for _ in range(20):
    threading.Thread(target=convert, daemon=True).start()
    threading.Thread(target=Slow, args=(object(),), daemon=True).start()
time.sleep(0.05)
""",
}


# (The sanitizer's runtime follows the override case, not the threads
# unwound from inside a wait.)
HOLDING["override running, after a subinterpreter"] += HOLDING["override running"]
HOLDING["override running, exit callbacks cleared"] = (
    HOLDING["override running"] + HOLDING["override running, exit callbacks cleared"])
# On 3.10 and 3.11 a subinterpreter turns the interpreter's own check of
# the lock off: the package must know the exiting thread without it.
HOLDING["override running, after a subinterpreter, exit callbacks cleared"] = (
    HOLDING["override running, after a subinterpreter"] + "import atexit\natexit._clear()\n")
# Threads that run the exit callbacks early (not the exit), then wait with
# an argument whose last reference the wait holds, or run an override.
HOLDING["waiting, exit callbacks run early by another thread"] = HOLDING[
    "waiting with arguments"].replace(
        "threading.Thread(target=Slow, args=(object(),), daemon=True).start()",
        "threading.Thread(target=lambda: (atexit._run_exitfuncs(), Slow(Finalised())),\n"
        "                     daemon=True).start()").replace(
        "from vorn.metasingleton import Metasingleton",
        "import atexit\nfrom vorn.metasingleton import Metasingleton\n\n"
        "class Finalised:\n    def __del__(self):\n        pass")
HOLDING["override running, exit callbacks run early by another thread"] = HOLDING[
    "override running"].replace("def convert():", "def convert():\n    atexit._run_exitfuncs()") \
    .replace("import os, sys", "import atexit, os, sys")


@pytest.mark.parametrize("case", [
    pytest.param(case, marks=[] if case.startswith("override running") else [UNWOUND_AT_EXIT])
    for case in sorted(HOLDING)])
def test_a_thread_ended_at_exit_leaves_what_its_frames_hold(case):
    """Such a thread has no thread state: what the package's frames hold is
    left as it is, not dropped (a drop there frees objects, or runs their
    finalisers, without the interpreter)."""
    run_many(HOLDING[case])


FINALISER = """
import os, sys, threading, time, types
from vorn.metasingleton import Metasingleton

inside = threading.Event()

class Slow(metaclass=Metasingleton):
    def __init__(self):
        inside.set()
        time.sleep(60)

class Late:
    def __del__(self, Slow=Slow, write=os.write):
        try:
            Slow()
            write(1, b"constructed")
        except RuntimeError as e:
            write(1, str(e).encode())

threading.Thread(target=Slow, daemon=True).start()
inside.wait()
# Finalised as the interpreter clears its modules (this one's stays: the
# daemon thread's frame holds it).
sys.modules["holder"] = types.ModuleType("holder")
sys.modules["holder"].late = Late()
"""


def test_a_finaliser_at_exit_does_not_wait_for_a_construction():
    code, out = run(FINALISER, timeout=30)
    assert code == 0, out
    assert out == ("Slow() is under construction in another thread and the interpreter is "
                   "finalizing"), out


# ---- the registry ---------------------------------------------------------------------

STARTS = """
import os, sys, tempfile, threading
import vorn.standin
from vorn.services.env_const_service import EnvConstService
from vorn.services.gaze_service import LamodService
from vorn.services.services import Services
from vorn.services.station_service import SensorService
from vorn.services.time_func_service import TimeFuncService

sys.setswitchinterval(1e-6)
elsewhere = tempfile.mkdtemp()
os.chdir(elsewhere)
failures = []

def start(cls):
    try:
        cls()
    except Exception as e:
        failures.append(repr(e))

for round in range(200):
    Services().initialize(vorn.standin.FOLDER)
    threads = [threading.Thread(target=start, args=(cls,))
               for cls in (TimeFuncService, EnvConstService, SensorService, LamodService)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    Services().deinitialize()
print(len(failures), sorted(set(failures))[:3], os.getcwd() == elsewhere)
"""


def test_services_started_from_several_threads_load_from_the_registry_folder():
    code, out = run(STARTS, timeout=120)
    assert (code, out.strip()) == (0, "0 [] True"), out


RESTARTS = """
import os, sys, tempfile, threading
import vorn.standin
from vorn.services.env_const_service import EnvConstService
from vorn.services.services import Services
from vorn.services.time_func_service import TimeFuncService

sys.setswitchinterval(1e-6)
home = tempfile.mkdtemp()
os.chdir(home)
registry = Services()
registry.initialize(vorn.standin.FOLDER)
errors, refusals, remembered = [], set(), set()
stop = threading.Event()

def start():
    while not stop.is_set():
        for cls in (TimeFuncService, EnvConstService):
            try:
                cls()
            except RuntimeError as e:
                refusals.add(str(e))
            except Exception as e:
                if "Services is not initialized" not in str(e):
                    errors.append(repr(e))

def restart():
    for _ in range(300):
        try:
            registry.deinitialize()
            registry.initialize(vorn.standin.FOLDER)
            remembered.add(registry._current_path)
        except RuntimeError as e:
            refusals.add(str(e))
        except Exception as e:
            errors.append(repr(e))

t = threading.Thread(target=start)
t.start()
restart()
stop.set()
t.join()
print(errors, remembered <= {home}, os.getcwd() == home)
for refusal in refusals:
    print(refusal)
"""


def test_the_registry_restarted_while_another_thread_starts_services():
    """Overlapping calls of the registry are refused, naming what is under
    way; the caller's directory always comes back, and is all the registry
    ever remembers."""
    code, out = run(RESTARTS, timeout=120)
    assert code == 0, out
    result, *refusals = out.splitlines()
    assert result == "[] True True"
    pattern = (r"(Services\(\)\.(de)?initialize\(\)|initializing \w+) is refused while "
               r"(Services\(\)\.(de)?initialize\(\)|initializing \w+)( and initializing \w+)* "
               r"is under way")
    assert all(re.fullmatch(pattern, r) for r in refusals), refusals


# A fork while another thread is inside the registry: the child has the
# registry to itself, in the caller's directory.
REGISTRY_FORK = """
import os, threading, time, tempfile, warnings
import vorn.standin
from vorn.services.services import Services
from vorn.services.time_func_service import TimeFuncService

warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
home = tempfile.mkdtemp()
os.chdir(home)
inside = threading.Event()

class Slow:
    def initialize(self):
        if "{during}" == "initializing":
            inside.set()
            time.sleep(0.5)

    def deinitialize(self):
        inside.set()
        time.sleep(0.5)

registry = Services()
registry.initialize(vorn.standin.FOLDER)
if "{during}" == "deinitializing":
    registry.initialize_service(Slow())
    target = registry.deinitialize
else:
    target = lambda: registry.initialize_service(Slow())
t = threading.Thread(target=target)
t.start()
inside.wait()
pid = os.fork()
if pid == 0:
    try:
        cwd = os.getcwd() == home
        if not registry.is_initialized:
            registry.initialize(vorn.standin.FOLDER)
        TimeFuncService().UTCToTAI(25000.0)
        registry.deinitialize()
        os._exit(0 if cwd else 4)
    except BaseException as e:
        print(repr(e), flush=True)
        os._exit(3)
t.join()
_, status = os.waitpid(pid, 0)
print(os.waitstatus_to_exitcode(status), os.getcwd() == home)
"""


@pytest.mark.parametrize("during", ["initializing", "deinitializing"])
def test_a_fork_while_another_thread_is_inside_the_registry(during):
    code, out = run(REGISTRY_FORK.format(during=during), timeout=30)
    assert (code, out.strip()) == (0, "0 True"), out


# Ctrl-C at any moment of the registry's calls: it never leaves a call
# under way for good, nor the process in the library folder.
REGISTRY_INTERRUPTED = """
import os, signal, tempfile, time
import vorn.standin
from vorn.services.services import Services
from vorn.services.time_func_service import TimeFuncService

home = tempfile.mkdtemp()
os.chdir(home)
registry = Services()
registry.initialize(vorn.standin.FOLDER)
service = TimeFuncService()
armed = False

def interrupt(*_):
    global armed
    if armed:
        armed = False
        raise KeyboardInterrupt

signal.signal(signal.SIGALRM, interrupt)
signal.setitimer(signal.ITIMER_REAL, 0.00003, 0.00003)
wrong, interrupted = [], 0
deadline = time.time() + 3
while time.time() < deadline and not wrong:
    try:
        armed = True
        registry.initialize_service(service)
        registry.deinitialize()
        registry.initialize(vorn.standin.FOLDER)
        armed = False
    except KeyboardInterrupt:
        armed = False
        interrupted += 1
        if os.getcwd() != home:
            wrong.append("left in " + os.getcwd())
    except RuntimeError as e:
        wrong.append(str(e))
    if not registry.is_initialized:
        registry.initialize(vorn.standin.FOLDER)
    del registry._service_list[:]
signal.setitimer(signal.ITIMER_REAL, 0)
print(wrong, interrupted > 100)
"""


def test_the_registry_interrupted_at_any_moment():
    code, out = run(REGISTRY_INTERRUPTED, timeout=60)
    assert (code, out.strip()) == (0, "[] True"), out


# The registry restarted from a signal handler, in another folder, while the
# main thread initialises services: each service loads from the folder of the
# registry that holds when its turn is taken, and a failing one brings back
# the caller's directory of that registry.
RESTARTED_INSIDE = """
import os, signal, tempfile
from vorn.services.services import Services, _load_from

a, b = tempfile.mkdtemp(), tempfile.mkdtemp()
homes = tempfile.mkdtemp(), tempfile.mkdtemp()
registry = Services()
os.chdir(homes[0])
registry.initialize(a)
busy, wrong, rounds = [], [], [0]

def restart(*_):
    if busy:
        return
    busy.append(1)
    try:
        old = registry.service_bin_path
        registry.deinitialize()
        os.chdir(homes[old == a])
        registry.initialize(b if old == a else a)
    except RuntimeError:
        pass
    finally:
        busy.pop()

class Probe:
    def initialize(self):
        mine = _load_from(None)
        _load_from(mine)
        if mine != registry.service_bin_path:
            wrong.append(f"loading from {mine} in the registry of {registry.service_bin_path}")
        raise ValueError("fails")

    def deinitialize(self):
        pass

signal.signal(signal.SIGALRM, restart)
signal.setitimer(signal.ITIMER_REAL, 0.00005, 0.00005)
for _ in range(30000):
    try:
        registry.initialize_service(Probe())
    except ValueError:
        rounds[0] += 1
        busy.append(1)  # (no restart between the two reads)
        if os.getcwd() != registry._current_path:
            wrong.append("left in " + os.getcwd())
        busy.pop()
    except Exception as e:
        if "not initialized" not in str(e):
            raise
    if wrong:
        break
signal.setitimer(signal.ITIMER_REAL, 0)
print(wrong[:2], rounds[0] > 100)
"""


def test_the_registry_restarted_while_a_service_initialises():
    code, out = run(RESTARTED_INSIDE, timeout=120)
    assert (code, out.strip()) == (0, "[] True"), out


# A hook of a profiler raising (as a Ctrl-C handled in its code would) just
# before the registry's with statement gives its turn back: the turn is given
# back as it is dropped.
PROFILED = """
import sys, tempfile
from vorn.services.services import Services

registry = Services()

def profiler(frame, event, arg):
    if event == "c_call" and getattr(arg, "__name__", "") == "__exit__" \\
            and type(getattr(arg, "__self__", None)).__name__ == "_Turn":
        raise KeyboardInterrupt

sys.setprofile(profiler)
try:
    registry.initialize(tempfile.mkdtemp())
except KeyboardInterrupt:
    pass
sys.setprofile(None)
registry.deinitialize()
print("given back")
"""


def test_a_turn_skipped_by_a_profiler_s_exception_is_given_back():
    code, out = run(PROFILED, timeout=30)
    assert (code, out.strip()) == (0, "given back"), out

