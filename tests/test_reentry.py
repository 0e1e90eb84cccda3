"""Python code run inside a service call: a key's property, the collector, a
finaliser or another thread may shut the library down, re-initialise it,
replace the service's binding or add observations between the steps of a
call. The call then either completes against a library that is loaded or
fails with the frame's error; it never calls a freed library, reads a freed
binding or lets the library write past a buffer."""
import contextlib
import ctypes
import gc
import os
import subprocess
import sys
import threading
import time

import pytest

import vorn.standin
from support import slot, unraisable
from vexlib.vector3 import Vector3
from vorn.data import obs
from vorn.data.keys.craft_tag import SatKey
from vorn.data.keys.sighting_tag import ObsKey
from vorn.data.keys.sighting_tag_list import ObsKeyList
from vorn.services.obs_service import ObsService
from vorn.services.services import Services


def card(svc, sat):
    return svc.ObsFieldsToB3Card(85, sat, 211, 25934.5 + sat / 1e4, 12.5, -45.25, 1000.0, -1.5,
                                 0.125, -0.25, 1e-3, ord("4"), 4, 2, 77, 9, Vector3())


def in_folder(fn):
    """Run `fn` with the library folder current, as the registry does."""
    here = os.getcwd()
    os.chdir(vorn.standin.FOLDER)
    try:
        fn()
    finally:
        os.chdir(here)


# What the Python code run mid-call does to the service `svc`, and whether the
# call can still reach a loaded library afterwards.
ACTIONS = {
    "registry shut down": (lambda svc: Services().deinitialize(), False),
    "service shut down": (lambda svc: type(svc).__mro__[-2].deinitialize(svc), False),
    "re-initialised": (lambda svc: (type(svc).__mro__[-2].deinitialize(svc),
                                    in_folder(lambda: type(svc).__mro__[-2].initialize(svc))), True),
    # The old binding is held by the call and its library stays loaded.
    "binding replaced": (lambda svc: svc.__setstate__((None,)), True),
}


def reentrant(base, key, action):
    """A `base` key whose `key` property runs `action` once, then answers."""
    class Reentrant(base):
        @property
        def key(self):
            act, self.act = self.act, None
            if act:
                act()
            return super().key

    k = Reentrant()
    k.set_key_and_verify(key)
    k.act = action
    return k


def obs_calls():
    def record(key):
        ob = obs.ObType4(83, 1, 211, 25934.5, 3, 1, 2, 4, 10.0, 20.0, 500.0, 1.5, 0.25, 0.5, 1.75)
        slot(obs.BaseOb, 1, ctypes.py_object, ctypes.py_object)(ob, key)  # set_sighting_tag
        return ob
    return [
        ("ObsRemove", lambda s, k: s.ObsRemove(k)),
        ("ObsGetAllFields", lambda s, k: s.ObsGetAllFields(k)),
        ("ObsGetField", lambda s, k: s.ObsGetField(k, 2)),
        ("ObsSetField", lambda s, k: s.ObsSetField(k, 2, "7")),
        ("ObsGetB3Card", lambda s, k: s.ObsGetB3Card(k)),
        ("ObsGetTTYCard", lambda s, k: s.ObsGetTTYCard(k)),
        ("ObsUpdateFrFields", lambda s, k: s.ObsUpdateFrFields(record(k))),
    ]


ROTAS_CALLS = [
    ("RotasHasASTAT", lambda s, k: s.RotasHasASTAT(k, ObsKey())),
    ("RotasComputeObsResiduals", lambda s, k: s.RotasComputeObsResiduals(k, ObsKey())),
    ("RotasComputeTrackResiduals", lambda s, k: s.RotasComputeTrackResiduals(ObsKeyList(1), 0, 1, k)),
]


def binding_of(svc):
    return svc.__reduce__()[2][0]


@pytest.mark.parametrize("action", list(ACTIONS))
@pytest.mark.parametrize("method, call", obs_calls())
def test_a_key_property_that_changes_the_observation_library(registry, action, method, call):
    svc = ObsService()
    svc.ObsRemoveAll()  # another test's library may still hold observations
    binding = binding_of(svc)
    key = svc.ObsAddFrB3Card(card(svc, 5))
    do, loaded = ACTIONS[action]
    k = reentrant(ObsKey, key.key, lambda: do(svc))
    if loaded:
        try:  # completes against the library that is loaded
            call(svc, k)
        except Exception as e:  # re-initialised, the library holds no observation
            assert action == "re-initialised" and "not loaded" not in str(e)
    else:
        with pytest.raises(RuntimeError, match="^Obs.dll is not loaded: initialise its service first$"):
            call(svc, k)
    assert k.act is None  # the property did run
    svc.__setstate__((binding,))


@pytest.mark.parametrize("action", list(ACTIONS))
@pytest.mark.parametrize("method, call", ROTAS_CALLS)
def test_a_key_property_that_changes_the_association_library(registry, action, method, call):
    from vorn.services._association_service import _RotasService

    svc = _RotasService()
    binding = binding_of(svc)
    do, loaded = ACTIONS[action]
    k = reentrant(SatKey, 12345, lambda: do(svc))
    with unraisable() as seen:
        if loaded or method == "RotasHasASTAT":
            result = call(svc, k)
        else:
            with pytest.raises(RuntimeError, match="^Rotas.dll is not loaded"):
                call(svc, k)
    if method == "RotasHasASTAT":  # a native result: a failure is reported, 0 returned
        assert [u.exc_type for u in seen] == ([] if loaded else [RuntimeError])
        assert loaded or result == 0
    assert k.act is None
    svc.__setstate__((binding,))


# ---- the collector and finalisers inside an allocation ----------------------------

class Garbage:
    """A cycle whose finaliser runs `action` when the collector frees it."""
    def __init__(self, action):
        self.me, self.action = self, action

    def __del__(self):
        self.action()


@contextlib.contextmanager
def at_next_collection(kind, action):
    """`action` runs once, at the next collection, made to come with the next
    allocations of tracked objects; yields a list that is non-empty once it
    ran. On 3.12 and newer the collector runs between bytecodes only, so it
    never enters a native call that way."""
    fired = []

    def once():
        if not fired:
            fired.append(True)
            action()

    def callback(phase, info):
        if phase == "start":
            once()

    threshold = gc.get_threshold()
    gc.collect()
    if kind == "gc callback":
        gc.callbacks.append(callback)
    else:
        Garbage(once)
    gc.set_threshold(1)
    try:
        yield fired
    finally:
        gc.set_threshold(*threshold)
        if kind == "gc callback":
            gc.callbacks.remove(callback)


COLLECTIONS = pytest.mark.parametrize("kind", [
    pytest.param(kind, marks=pytest.mark.skipif(
        sys.version_info >= (3, 12), reason="the collector runs between bytecodes only"))
    for kind in ("gc callback", "finaliser")])


@COLLECTIONS
def test_observations_added_while_the_key_list_is_made(registry, kind):
    svc = ObsService()
    svc.ObsRemoveAll()
    for sat in range(3):
        svc.ObsAddFrB3Card(card(svc, sat))
    extra = [card(svc, sat) for sat in range(100, 400)]

    def add_many():
        for c in extra:
            svc.ObsLoadCard(c)
    with at_next_collection(kind, add_many) as fired:
        listed = svc.ObsGetLoaded(9)
    assert fired
    keys = [k.key for k in listed.sighting_tags]
    assert len(keys) == 303 and keys == [k.key for k in svc.ObsGetLoaded(9).sighting_tags]


@COLLECTIONS
def test_shut_down_while_the_new_key_is_made(registry, kind):
    svc = ObsService()
    c = card(svc, 1)
    with pytest.raises(RuntimeError, match="^Obs.dll is not loaded"):
        with at_next_collection(kind, lambda: Services().deinitialize()) as fired:
            svc.ObsAddFrB3Card(c)
    assert fired


# ---- threads --------------------------------------------------------------------------

def stress(seconds):
    """Listing, adding and removing, making garbage with finalisers and
    restarting the registry, all at once: the problems seen (none expected)."""
    problems = []
    sys.setswitchinterval(1e-6)
    Services().initialize(vorn.standin.FOLDER)

    def service():
        try:
            return ObsService()
        except Exception:
            return None

    def lister():
        s = service()
        if s is not None:
            for k in s.ObsGetLoaded(9).sighting_tags:
                if k.key <= 0:
                    problems.append(f"listed key {k.key}")

    sats = iter(range(1, 10 ** 9))

    def adder():
        s = service()
        if s is not None:
            if next(sats) % 50 == 0:
                s.ObsRemoveAll()
            for _ in range(20):
                s.ObsLoadCard(card(s, next(sats) % 9000))
            s.ObsRemove(s.ObsAddFrB3Card(card(s, next(sats) % 9000)))

    def admin():
        time.sleep(0.02)
        reg = Services()
        reg.deinitialize()
        reg.initialize(vorn.standin.FOLDER)

    return problems + from_everywhere(seconds, (lister, lister, adder, adder, admin),
                                      None, lambda: None, 50)


def from_everywhere(seconds, loops, collected, finalised, garbage):
    """Each of `loops` repeated in a thread of its own for `seconds`; two more
    threads making `garbage` cycles at a time whose finalisers run
    `finalised`, while the collector's callbacks run `collected` (if any). The
    problems seen: a SystemError or MemoryError raised, an unraisable report
    other than a RuntimeError (a status method reports a library shut down
    meanwhile)."""
    stop = time.monotonic() + seconds
    problems = []

    def quietly(work):
        try:
            work()
        except (SystemError, MemoryError) as e:
            problems.append(repr(e))
        except Exception:
            pass  # not loaded, not initialised, a wait refused: all fine here

    def looping(work):
        def run():
            while time.monotonic() < stop:
                quietly(work)
        return threading.Thread(target=run)

    def make_garbage():
        for _ in range(garbage):
            Garbage(lambda: quietly(finalised))

    def on_collection(phase, info):
        if phase == "start" and time.monotonic() < stop:
            quietly(collected)

    threads = [looping(f) for f in (*loops, make_garbage, make_garbage)]
    if collected:
        gc.callbacks.append(on_collection)
    with unraisable() as seen:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    if collected:
        gc.callbacks.remove(on_collection)
    problems += [f"unraisable {u.exc_type.__name__}" for u in seen if u.exc_type is not RuntimeError]
    return problems


def restart_stress(seconds):
    """Services called from six threads (two of them from the collector's
    callbacks and finalisers), their first constructions racing, while two
    threads shut them down and bring them back, service by service from
    outside the library folder, and now and then the whole registry. The
    problems seen (none expected)."""
    from vorn.services.env_const_service import EnvConstService
    from vorn.services.root_library_service import DllMainService
    from vorn.services.time_func_service import TimeFuncService

    sys.setswitchinterval(1e-6)
    Services().initialize(vorn.standin.FOLDER)

    def calls():
        TimeFuncService().UTCToTAI(25000.5)
        EnvConstService().EnvGetGeoIdx()
        DllMainService().GetLastErrMsg()
        ObsService().ObsGetLoaded(9)

    rounds = iter(range(1, 10 ** 9))

    def restart():
        if next(rounds) % 20 == 0:
            reg = Services()
            reg.deinitialize()
            reg.initialize(vorn.standin.FOLDER)
        for svc in (TimeFuncService, EnvConstService, ObsService):
            s = svc()
            type(s).__mro__[-2].deinitialize(s)
            type(s).__mro__[-2].initialize(s)

    return from_everywhere(seconds, (calls, calls, calls, calls, restart, restart),
                           calls, calls, 50)


def construction_stress(seconds):
    """Services constructed again and again, in either order, from four
    threads and from the collector's callbacks and finalisers (so that one
    construction calls for another inside it), while the registry restarts
    every few milliseconds and two threads resolve the exports of a loaded
    library again. The problems seen (none expected)."""
    from vorn.services.env_const_service import EnvConstService
    from vorn.services.root_library_service import DllMainService
    from vorn.services.time_func_service import TimeFuncService

    sys.setswitchinterval(1e-6)
    Services().initialize(vorn.standin.FOLDER)

    def forward():
        DllMainService().GetLastErrMsg()
        TimeFuncService().UTCToTAI(25000.5)
        ObsService().ObsGetLoaded(9)

    def backward():
        ObsService()
        EnvConstService().EnvGetGeoIdx()
        TimeFuncService()

    def resolve():
        binding_of(TimeFuncService())._initialize_function_pointers()

    def restart():
        time.sleep(0.003)
        reg = Services()
        reg.deinitialize()
        reg.initialize(vorn.standin.FOLDER)

    return from_everywhere(seconds, (forward, forward, backward, backward, resolve, resolve,
                                     restart), forward, backward, 10)


@pytest.mark.parametrize("stress", ["stress", "restart_stress", "construction_stress"])
def test_threads_calling_collecting_and_restarting(stress):
    """A few seconds of threads in a process of their own (a construction cut
    short by a restart keeps its library loaded, as it would anywhere)."""
    here = os.path.dirname(os.path.abspath(__file__))
    child = subprocess.run(
        [sys.executable, "-X", "faulthandler", "-c",
         f"import sys, test_reentry; p = test_reentry.{stress}(3.0); print(p); sys.exit(bool(p))"],
        cwd=here, capture_output=True, text=True, timeout=120,
        env=dict(os.environ, PYTHONPATH=os.pathsep.join([here, os.environ.get("PYTHONPATH", "")])))
    assert child.returncode == 0, child.stdout[-2000:] + child.stderr[-3000:]
