"""The singleton facades over their service bases: one instance per class
until deinitialize, construction that brings the library up and registers
it, the class each module builds and how its import fails."""
import ctypes
import importlib
import pickle
import re
import subprocess
import sys
import textwrap
import threading
import time

import pytest

from support import exports, last_call, pickle_checksum, slots, standin_open
from vorn.metasingleton import Metasingleton
from vorn.services.root_library_service import DllMainService

# (facade module, class, library); the base lives in "_" + module.
FACADES = [
    ("orbit_math_service", "AstroFuncService", "AstroFunc"),
    ("numeric_flight_service", "SpPropService", "SpProp"),
    ("foreign_trajectory_service", "ExtEphemService", "ExtEphem"),
    ("gaze_service", "LamodService", "Lamod"),
    ("covstate_service", "VcmService", "Vcm"),
    ("sighting_tools_service", "ObsOpsService", "ObsOps"),
    ("station_service", "SensorService", "Sensor"),
    ("numeric_vector_service", "SpVecService", "SpVec"),
    ("orbit_fit_service", "BatchDCService", "BatchDC"),
    ("elset_service", "TleService", "Tle"),
    ("analytic_flight_service", "Sgp4PropService", "Sgp4Prop"),
    ("sat_state_service", "SatStateService", "SatState"),
]
IDS = [f[1] for f in FACADES]


def facade(short, name):
    return getattr(importlib.import_module("vorn.services." + short), name)


def init_and_info(library):
    """The names of the library's init and information exports, its first two."""
    return [export for export, _, _ in exports(library)[:2]]


def run_child(code):
    """Run `code` in a fresh interpreter; its output is returned, a failure
    raises with its output."""
    proc = subprocess.run([sys.executable, "-c", textwrap.dedent(code)],
                          capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    return proc.stdout


@pytest.mark.parametrize("short, name, lib", FACADES, ids=IDS)
def test_the_class_each_module_builds(short, name, lib):
    module = importlib.import_module("vorn.services." + short)
    cls = getattr(module, name)
    base = importlib.import_module("vorn.services._" + short).__dict__["_" + name]
    assert type(cls) is Metasingleton and cls.__bases__ == (base,)
    assert list(vars(cls))[:3] == ["__module__", "__metaclass__", "deinitialize"]
    assert (cls.__module__, cls.__qualname__, cls.__doc__) == (module.__name__, name, None)
    fn = vars(cls)["deinitialize"]
    assert (fn.__qualname__, fn.__module__, fn.__doc__) == (
        name + ".deinitialize", module.__name__, None)
    public = sorted(k for k in vars(module) if not k.startswith("__"))
    assert public == sorted([name, "Metasingleton"]) and module.__test__ == {}
    # A second import is the same module and class.
    del sys.modules[module.__name__]
    assert importlib.import_module(module.__name__) is module and getattr(module, name) is cls


@pytest.mark.parametrize("short, name, lib", FACADES, ids=IDS)
def test_singleton_until_deinitialized(registry, short, name, lib):
    init = init_and_info(lib)[0]
    cls = facade(short, name)
    first = cls()
    assert cls() is first and registry._service_list[-1] is first
    assert last_call(lib) == (init, [("q", DllMainService().apptr)])
    assert first.deinitialize() is None
    # Only the registry takes a service off its list; the class forgets it.
    second = cls()
    assert second is not first and registry._service_list[-1] is second
    assert last_call(lib) == (init, [("q", DllMainService().apptr)])
    assert second.__reduce__()[2][0] is not first.__reduce__()[2][0]  # a new binding
    registry._service_list.remove(first)


@pytest.mark.parametrize("short, name, lib", FACADES, ids=IDS)
def test_each_base_is_its_library_on_the_frame(registry, short, name, lib):
    module = importlib.import_module("vorn.services._" + short)
    base = getattr(module, "_" + name)
    init, info = init_and_info(lib)
    # init and information first; any later export it binds, holes skipped
    later = [s.name for s in slots(base)[5:] if s.result != "hole"]
    assert [m for m in vars(base) if not m.startswith("__")] == [
        "initialize", "deinitialize", "_load_required_services", init, info, *later]
    svc = facade(short, name)()
    assert getattr(svc, info)().startswith(f"Vorn stand-in {lib} - Version")
    # The pickle checksum identifies the member list, as the frame's others do.
    unpickle = getattr(module, "__unpickle_" + base.__name__)
    with pytest.raises(pickle.PickleError) as err:
        unpickle(base, 1, None)
    checksum, member = re.fullmatch(r"Incompatible checksums \(1 vs (0x[0-9a-f]+) = \((\w+)\)\)",
                                    str(err.value)).groups()
    assert member == "_" + type(svc.__reduce__()[2][0]).__module__.rsplit(".", 1)[1]
    assert int(checksum, 16) == pickle_checksum(member)
    assert type(unpickle(base, int(checksum, 16), None)) is base


def test_failing_base_deinitialize_keeps_the_instance(registry):
    cls = facade("orbit_math_service", "AstroFuncService")
    svc = cls()
    binding = svc.__reduce__()[2][0]
    svc.__setstate__((None,))
    with pytest.raises(AttributeError, match="'NoneType' object has no attribute 'deinitialize'"):
        svc.deinitialize()
    assert cls() is svc
    svc.__setstate__((binding,))  # for the registry's shut-down


def test_every_facade_up_and_down_through_the_registry(registry):
    classes = [facade(short, name) for short, name, _ in FACADES]
    made = [cls() for cls in classes]
    root = DllMainService()
    assert registry._service_list == [root] + made

    class Recording(list):
        taken = []

        def pop(self, *args):
            item = super().pop(*args)
            self.taken.append(item)
            return item

    registry._service_list = Recording(registry._service_list)
    registry.deinitialize()
    assert Recording.taken == ([root] + made)[::-1]
    # Every class forgot its instance: a construction starts afresh and, with
    # the registry down, is refused.
    for cls in classes:
        with pytest.raises(Exception, match="Services is not initialized"):
            cls()


def test_metasingleton_called_once_with_the_namespace_in_order():
    out = run_child(f"""
        import importlib, sys
        FACADES = {[(s, n) for s, n, _ in FACADES]!r}
        for short, _ in FACADES:   # everything but the facades themselves
            importlib.import_module("vorn.services._" + short)
        calls = []

        class Recorder(type):
            @classmethod
            def __prepare__(meta, name, bases):
                calls.append("prepare")
                return {{}}

            def __new__(meta, name, bases, ns):
                calls.append((name, bases, list(ns), ns["__module__"], ns["__qualname__"],
                              ns["__metaclass__"] is Recorder))
                return super().__new__(meta, name, bases, dict(ns))

        fake = type(sys)("vorn.metasingleton")
        fake.Metasingleton = Recorder
        sys.modules["vorn.metasingleton"] = fake
        for short, name in FACADES:
            del calls[:]
            module = importlib.import_module("vorn.services." + short)
            base = getattr(sys.modules["vorn.services._" + short], "_" + name)
            assert calls == [(name, (base,), ["__module__", "__qualname__", "__metaclass__",
                              "deinitialize"], module.__name__, name, True)], calls
            assert module.Metasingleton is Recorder and type(getattr(module, name)) is Recorder
        print("ok")
    """)
    assert out == "ok\n"


def test_failed_imports_leave_nothing_behind():
    run_child("""
        import sys, warnings
        import pytest

        # A missing module stops the import before Metasingleton is imported.
        sys.modules["vorn.data.number_array"] = None
        with pytest.raises(ImportError, match="vorn.data.number_array"):
            import vorn.services.gaze_service
        assert "vorn.services.gaze_service" not in sys.modules
        assert "vorn.metasingleton" not in sys.modules
        del sys.modules["vorn.data.number_array"]
        import vorn.services.gaze_service    # runs every step again
        assert vorn.services.gaze_service.LamodService

        # The class checks, on a class without a method table (TleGp) and on
        # one whose table is fetched (SatKeyList).
        import vorn.services._elset_service
        fake = type(sys)("vorn.data.sat.tle_gp")
        sys.modules["vorn.data.sat.tle_gp"] = fake
        Small = type("TleGp", (), {"__slots__": ()})
        Big = type("TleGp", (), {"__slots__": tuple("s%d" % i for i in range(60))})
        cases = [
            (None, AttributeError, "TleGp"),
            (42, TypeError, "^vorn.data.sat.tle_gp.TleGp is not a type object$"),
            (Small, ValueError, "^vorn.data.sat.tle_gp.TleGp size changed.*Expected 1"),
        ]
        for value, error, message in cases:
            fake.__dict__.pop("TleGp", None)
            if value is not None:
                fake.TleGp = value
            with pytest.raises(error, match=message):
                import vorn.services.elset_service
            assert "vorn.services.elset_service" not in sys.modules
        fake.TleGp = Big
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with pytest.raises(RuntimeWarning, match="TleGp size changed"):
                import vorn.services.elset_service
        real = sys.modules["vorn.data.keys.craft_tag_list"]
        lists = type(sys)("vorn.data.keys.craft_tag_list")
        lists.SatKeyList = type("SatKeyList", (), {"__slots__": tuple("s%d" % i for i in range(60))})
        sys.modules["vorn.data.keys.craft_tag_list"] = lists
        with pytest.warns(RuntimeWarning), pytest.raises(KeyError):
            import vorn.services.elset_service
        sys.modules["vorn.data.keys.craft_tag_list"] = real
        with pytest.warns(RuntimeWarning, match="TleGp size changed"):
            import vorn.services.elset_service
        assert vorn.services.elset_service.TleService

        # A metaclass module without the name.
        import vorn.services._covstate_service
        sys.modules["vorn.metasingleton"] = type(sys)("vorn.metasingleton")
        with pytest.raises(ImportError, match="^cannot import name Metasingleton$"):
            import vorn.services.covstate_service
        assert "vorn.services.covstate_service" not in sys.modules
    """)


# A class put in place of another before its importer is imported: it passes
# the size check (it is larger) and carries a method table copied from the
# donor, whose slots the importer would call as the wrong functions.
FORGED = [  # importer, replaced class, donor, first slot that differs
    ("vorn.services._root_library_service", "vorn.wrappers.root_library_wrapper.DllMainWrapper",
     "vorn.data.double_data_buffer.DoubleDataBuffer100",
     "slot 0 is ('data_ptr', 'raw', (), False), expected ('initialize', 'obj', (), True)"),
    ("vorn.data.keys.craft_tag_list", "vorn.data.keys.craft_tag.SatKey",
     "vorn.data.keys.sen_key.SenKey",  # set_key_and_verify of a 32-bit key
     "slot 1 is ('set_key_and_verify', 'obj', ('i32',), True), "
     "expected ('set_key_and_verify', 'obj', ('i64',), True)"),
    ("vorn.astro.lambert", "vexlib.vector3.Vector3", "vexlib.matrix4.Matrix4",
     "slot 0 is ('data_ptr', 'raw', (), False), expected ('dot', 'f64', ('obj',), True)"),
    ("vorn.services.obs_service", "vorn.data.keys.sighting_tag_list.ObsKeyList",
     "vorn.data.keys.craft_tag_list.SatKeyList",
     "slot 1 is ('_build_craft_tags', 'obj', (), False), "
     "expected ('_build_sighting_tags', 'obj', (), False)"),
]


@pytest.mark.parametrize("importer, replaced, donor, differs", FORGED,
                         ids=[f[1].rsplit(".", 1)[1] for f in FORGED])
def test_a_class_with_another_s_method_table_is_refused_at_import(importer, replaced, donor,
                                                                 differs):
    module, name = replaced.rsplit(".", 1)
    donor_module, donor_name = donor.rsplit(".", 1)
    out = run_child(f"""
        import importlib, re, warnings
        home = importlib.import_module({module!r})
        D = getattr(importlib.import_module({donor_module!r}), {donor_name!r})
        Fake = type("Fake", (D,), {{"__pyx_vtable__": D.__dict__["__pyx_vtable__"],
                                    "__slots__": tuple("s%d" % i for i in range(200))}})
        setattr(home, {name!r}, Fake)
        warnings.simplefilter("ignore", RuntimeWarning)  # it is larger
        try:
            importlib.import_module({importer!r})
        except TypeError as e:
            print(e)
    """)
    assert out == (f"{replaced} does not have the method table this module was built against: "
                   f"{differs}\n")


# A class put in place of one whose table its importer fetches, without that
# table: the error names the class, as for a forged table.
NO_TABLE = "vorn.data.keys.craft_tag.SatKey has no method table of its own " \
    "(no __pyx_vtable__ in its class dict)"
NOT_THE_TABLE = "vorn.data.keys.craft_tag.SatKey does not have the method table this module " \
    "was built against: its __pyx_vtable__ is "


@pytest.mark.parametrize("table, error, message", [
    ("inherited", KeyError, repr(NO_TABLE)),  # a subclass's own dict has none
    ("deleted", KeyError, repr(NO_TABLE)),
    ("42", ValueError, NOT_THE_TABLE + "not a capsule but an object of type int"),
    ("datetime.datetime_CAPI", ValueError,
     NOT_THE_TABLE + "a capsule named datetime.datetime_CAPI"),
], ids=["inherited", "deleted", "no capsule", "another capsule"])
def test_a_class_without_the_method_table_is_refused_by_name(table, error, message):
    out = run_child(f"""
        import datetime, warnings
        import vorn.data.keys.craft_tag as home
        slots = {{"__slots__": tuple("s%d" % i for i in range(200))}}
        if {table!r} == "inherited":
            Fake = type("SatKey", (home.SatKey,), slots)
        else:
            Fake = type("SatKey", (home.SatKey,), {{**slots, "__pyx_vtable__": None}})
            if {table!r} == "deleted":
                del Fake.__pyx_vtable__
            else:
                Fake.__pyx_vtable__ = {table}
        home.SatKey = Fake
        warnings.simplefilter("ignore", RuntimeWarning)  # it is larger
        try:
            import vorn.data.keys.craft_tag_list
        except Exception as e:
            print(type(e).__name__, e)
    """)
    assert out == f"{error.__name__} {message}\n"


# ---- the metaclass -------------------------------------------------------------

class _Derived(Metasingleton):
    pass


def _recording_class(how, made):
    """A singleton class made the way `how` names, recording the arguments of
    each construction in `made`."""
    def record(self, *args, **kwargs):
        made.append((args, kwargs))

    if how == "class statement":
        class Made(metaclass=Metasingleton):
            __init__ = record
        return Made
    if how == "metaclass called":  # as the facades are made
        return Metasingleton("Made", (), {"__init__": record})
    if how == "subclass of a singleton class":
        base = Metasingleton("Base", (), {"__init__": record})
        base()
        return type("Made", (base,), {})
    return _Derived("Made", (), {"__init__": record})  # without a call of its own


@pytest.mark.parametrize("how", ["class statement", "metaclass called",
                                 "subclass of a singleton class", "derived metaclass"])
def test_one_instance_per_class_however_the_class_is_made(how):
    made = []
    cls = _recording_class(how, made)
    del made[:]
    first = cls(1, key=2)  # the arguments go to the first construction only
    assert made == [((1,), {"key": 2})]
    assert cls() is first and cls(3) is first and cls(key=4) is first and len(made) == 1
    for base in cls.__mro__[1:-1]:
        assert base() is not first  # a subclass has an instance of its own
    cls._deleteInstance(cls)
    second = cls()
    assert second is not first and made[-1] == ((), {}) and cls() is second


def test_a_construction_that_calls_its_class_keeps_the_instance_made_first():
    made = []

    class Reentrant(metaclass=Metasingleton):
        def __init__(self):
            made.append(self)
            if len(made) == 1:
                Reentrant()

    assert Reentrant() is made[1] and Reentrant() is made[1] and len(made) == 2


def race(cls, n=8):
    """`cls()` from `n` threads released at once: what each got (an instance
    or the exception it raised)."""
    gate = threading.Barrier(n)
    got = [None] * n

    def call(k):
        gate.wait()
        try:
            got[k] = cls()
        except Exception as e:
            got[k] = e

    threads = [threading.Thread(target=call, args=(k,)) for k in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return got


@pytest.mark.parametrize("failures", [0, 1, 3])
def test_threads_racing_a_first_construction_wait_for_it(failures):
    runs, threads = [], []

    class Slow(metaclass=Metasingleton):
        def __init__(self):
            runs.append(self)
            threads.append(threading.get_ident())
            time.sleep(0.02)  # the others arrive meanwhile, and wait
            if len(runs) <= failures:
                raise RuntimeError("not this time")

    got = race(Slow)
    # Each failure is one thread's, and the next waiter tries again.
    assert len(runs) == failures + 1 and len(set(threads)) == len(threads)
    assert [type(g) for g in got].count(RuntimeError) == failures
    assert {id(g) for g in got if not isinstance(g, RuntimeError)} == {id(runs[-1])}


def test_threads_racing_a_service_s_first_call_bring_it_up_once(registry):
    from vorn.services.time_func_service import TimeFuncService

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # threads change hands inside the construction
    try:
        got = race(TimeFuncService)
    finally:
        sys.setswitchinterval(interval)
    assert len({id(g) for g in got}) == 1 and type(got[0]) is TimeFuncService
    assert [type(s) for s in registry._service_list] == [DllMainService, TimeFuncService]


def test_a_derived_metaclass_with_a_call_of_its_own_keeps_it():
    calls = []

    class Counting(Metasingleton):
        def __call__(cls, *args, **kwargs):
            calls.append(args)
            return super().__call__(*args, **kwargs)

    class Other(type):
        def __call__(cls, *args):
            return "other"

    Mixed = type("Mixed", (Other, Metasingleton), {})
    Counted = Counting("Counted", (), {})
    assert Counted() is Counted(1) and calls == [(), (1,)]
    assert Mixed("M", (), {})() == "other"
    # A call given to the metaclass after its classes exist is used too.
    Late = _Derived("Late", (), {})
    Late()
    _Derived.__call__ = lambda cls, *args: "late"
    try:
        assert Late() == "late" and Late(1) == "late"
    finally:
        del _Derived.__call__
    assert Late() is Late()


def test_class_attributes_are_set_and_deleted_as_on_any_class():
    class Settable(metaclass=Metasingleton):
        pass

    Settable.x = 1
    Settable.__doc__ = "documented"
    Settable.__qualname__ = "Renamed"
    assert (Settable.x, Settable.__doc__, Settable.__qualname__) == (1, "documented", "Renamed")
    del Settable.x
    assert not hasattr(Settable, "x") and Settable() is Settable()
    Settable.__init__ = lambda self: None  # a special method too
    Settable._deleteInstance(Settable)
    assert Settable() is Settable()


def test_an_unreachable_class_goes_with_its_instance():
    import gc
    import weakref

    class Gone(metaclass=Metasingleton):
        pass

    instance = weakref.ref(Gone())
    cls = weakref.ref(Gone)
    del Gone
    gc.collect()
    assert instance() is None and cls() is None


@pytest.mark.parametrize("library, export, args, result", [
    ("Sensor", "SensorRemove", (5,), 1),             # a status: a failure
    ("SatState", "SatStateHasCovMtx", (5,), 0),      # a number: none made up
    ("Lamod", "LamodSenSatVisible", (1, 5), 0),
])
def test_an_export_the_stand_in_does_not_model_says_so(library, export, args, result):
    with standin_open("DllMain") as root, standin_open(library) as lib:
        call = getattr(lib, export)
        call.restype = ctypes.c_int32
        assert call(*args) == result
        message = ctypes.create_string_buffer(129)
        root.GetLastErrMsg(message)
        assert message.value.decode().startswith(f"{export} is not modelled by this stand-in")
