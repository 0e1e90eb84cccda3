"""The environment-constant service and the service frame it stands on:
every method against the stand-in, argument checks in their order, override
dispatch through the method table, unraisable reports, pickling, the
singleton facade."""
import ctypes
import pickle

import pytest

from support import last_call, slot, standin_open, tp_clear, unraisable
from test_time_func_standin import NOT_FILES, bad_file
from vorn.services import _earth_model_service as module
from vorn.services._earth_model_service import _EnvConstService
from vorn.services.env_const_service import EnvConstService
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services
from vorn.wrappers.earth_model_wrapper import EnvConstWrapper

QUAL = "vorn.services._earth_model_service._EnvConstService."
I32, I64, F64, OBJ = ctypes.c_int32, ctypes.c_int64, ctypes.c_double, ctypes.py_object

# slot: (name, result type, argument types)
SLOTS = {
    3: ("EnvInit", I32, [I64]), 4: ("EnvGetInfo", OBJ, []), 5: ("EnvLoadFile", I32, [OBJ]),
    6: ("EnvSaveFile", I32, [OBJ, I32, I32]), 7: ("EnvGetFkIdx", I32, []),
    8: ("EnvSetFkIdx", OBJ, [I32]), 9: ("EnvGetGeoIdx", I32, []), 10: ("EnvSetGeoIdx", OBJ, [I32]),
    11: ("EnvGetGeoStr", OBJ, []), 12: ("EnvSetGeoStr", OBJ, [OBJ]),
    13: ("EnvGetGeoConst", F64, [I32]), 14: ("EnvGetFkConst", F64, [I32]),
    15: ("EnvGetFkPtr", I64, []),
}


def call_slot(obj, n, *args, skip=0):
    _, res, argtypes = SLOTS.get(n, (None, OBJ, []))
    return slot(_EnvConstService, n, res, *argtypes, ctypes.c_int)(obj, *args, skip)


@pytest.fixture
def env(registry):
    return EnvConstService()


# ---- the methods against the stand-in -------------------------------------

def test_geo_model_by_number_and_by_name(env):
    assert (env.EnvGetGeoIdx(), env.EnvGetGeoStr()) == (72, "WGS-72")
    assert env.EnvSetGeoIdx(84) is None
    assert (env.EnvGetGeoIdx(), env.EnvGetGeoStr()) == (84, "WGS-84")
    assert env.EnvSetGeoStr("EGM-96") is None
    assert (env.EnvGetGeoIdx(), env.EnvGetGeoStr()) == (96, "EGM-96")
    assert env.EnvGetGeoConst(1) == 6378.1363
    env.EnvSetGeoIdx(72)
    assert env.EnvGetGeoConst(1) == 6378.135 and env.EnvGetGeoConst(6) == 398600.8


def test_fk_model_and_handle(env):
    assert env.EnvGetFkIdx() == 5
    c1dot = env.EnvGetFkConst(2)
    assert c1dot == 5.07551419432269442e-15
    env.EnvSetFkIdx(4)
    assert (env.EnvGetFkIdx(), env.EnvGetFkConst(2)) == (4, 0.0)
    handle = env.EnvGetFkPtr()
    assert handle > 2**32 and handle & 0xFF == 4


def test_text_results_are_whole_buffers(env):
    info = env.EnvGetInfo()
    assert len(info) == 128 and info.startswith("Vorn stand-in EnvConst") and info.endswith(" ")
    assert len(env.EnvGetGeoStr()) == 6


def test_settings_file_round_trip(env, tmp_path):
    path = str(tmp_path / "env.txt")
    env.EnvSetGeoIdx(84)
    env.EnvSetFkIdx(4)
    assert env.EnvSaveFile(path, saveForm=0, saveMode=0) == 0
    env.EnvSetGeoIdx(96)
    env.EnvSetFkIdx(5)
    assert env.EnvLoadFile(path) == 0
    assert (env.EnvGetGeoIdx(), env.EnvGetFkIdx()) == (84, 4)
    assert env.EnvSaveFile(path, 1, 0) == 0  # append
    assert open(path).read().count("GEOCONST = 84") == 2
    assert env.EnvLoadFile(str(tmp_path / "missing")) != 0
    assert env.EnvSaveFile(path, 0, 1) != 0


@pytest.mark.parametrize("bad", [*NOT_FILES, b"GEOCONST = 84\n* a comment\0with a NUL\n",
                                 b"GEOCONST = 84\n* last line\0",
                                 b"*" + b"-" * 254 + b"GEOCONST = 84\n"])
def test_unreadable_and_unbounded_files_change_nothing(env, tmp_path, bad):
    assert env.EnvLoadFile(str(bad_file(tmp_path, bad))) != 0
    assert DllMainService().GetLastErrMsg().startswith("EnvLoadFile: ")
    assert env.EnvGetGeoIdx() == 72


def test_init_takes_the_root_handle(env):
    root = DllMainService().apptr
    assert env.EnvInit(root) == 0 and env.EnvInit(root + 1) != 0
    env.EnvInit(float(root & 0xFFFFFF) + 0.9)
    assert last_call("EnvConst") == ("EnvInit", [("q", root & 0xFFFFFF)])


def test_every_slot_calls_its_export(env, tmp_path):
    args = {3: (DllMainService().apptr,), 5: (str(tmp_path / "x"),),
            6: (str(tmp_path / "y"), 0, 0), 8: (5,), 10: (72,), 12: ("WGS-72",), 13: (1,), 14: (1,)}
    for n, (name, _, _) in SLOTS.items():
        call_slot(env, n, *args.get(n, ()))
        assert last_call("EnvConst")[0] == name


# ---- arguments -------------------------------------------------------------

@pytest.mark.parametrize("call, error, message", [
    (lambda s: s.EnvSaveFile("f", 0), TypeError,
     "EnvSaveFile() takes exactly 3 positional arguments (2 given)"),
    (lambda s: s.EnvSaveFile("f", saveForm=0), TypeError,
     "EnvSaveFile() takes exactly 3 positional arguments (1 given)"),
    (lambda s: s.EnvSaveFile("f", 0, 0, 0), TypeError,
     "EnvSaveFile() takes exactly 3 positional arguments (4 given)"),
    (lambda s: s.EnvSaveFile("f", 0, saveMode=0, saveForm=0), TypeError,
     "EnvSaveFile() got multiple values for keyword argument 'saveMode'"),
    (lambda s: s.EnvSaveFile("f", 0, 0, mode=1), TypeError,
     "EnvSaveFile() got an unexpected keyword argument 'mode'"),
    # numbers are converted before the text is tested
    (lambda s: s.EnvSaveFile(1, "0", 0), TypeError, "an integer is required"),
    (lambda s: s.EnvSaveFile(1, 0, 0), TypeError,
     "Argument 'envConstFile' has incorrect type (expected str, got int)"),
    (lambda s: s.EnvLoadFile(b"f"), TypeError,
     "Argument 'envFile' has incorrect type (expected str, got bytes)"),
    (lambda s: s.EnvSetGeoStr(type("Name", (str,), {})("WGS-84")), TypeError,
     "Argument 'geoStr' has incorrect type (expected str, got Name)"),
    (lambda s: s.EnvSetFkIdx("5"), TypeError, "an integer is required"),
    (lambda s: s.EnvGetGeoConst(2**31), OverflowError, None),
    (lambda s: s.EnvInit(None), TypeError, "an integer is required"),
    (lambda s: s.EnvGetFkConst(xf_FkCon=1), TypeError, None),
    (lambda s: s.EnvGetGeoIdx(1), TypeError, None),
    (lambda s: s.EnvSetGeoStr(None), TypeError, None),
    (lambda s: s.EnvSetGeoStr("WGS-\xe9"), UnicodeEncodeError, None),
])
def test_argument_errors(env, call, error, message):
    with pytest.raises(error) as e:
        call(env)
    if message:
        assert str(e.value) == message


def test_text_that_cannot_be_encoded_is_reported_and_not_passed(env, capsys):
    env.EnvGetGeoIdx()
    for method, args in [("EnvLoadFile", (None,)), ("EnvSaveFile", ("\xe9", 0, 0))]:
        with unraisable() as seen:
            assert getattr(env, method)(*args) == -1  # a failure is never a success
        assert [u.object for u in seen] == [QUAL + method]
        assert last_call("EnvConst")[0] == "EnvGetGeoIdx"
    assert "vorn.data._common.to_ascii" in capsys.readouterr().err


# ---- the binding not loaded --------------------------------------------------

@pytest.fixture(params=["freed", "unpickled"])
def unloaded(request, registry):
    if request.param == "freed":
        svc = _EnvConstService()
        svc.deinitialize()
        return svc
    return module.__unpickle__EnvConstService(_EnvConstService, 0xbc45686, None)


@pytest.mark.parametrize("method, args, result", [
    ("EnvGetGeoIdx", (), 0), ("EnvGetGeoConst", (1,), 0.0), ("EnvLoadFile", ("f",), -1),
    ("EnvInit", (1,), -1), ("EnvGetFkPtr", (), 0),
])
def test_native_results_without_library(unloaded, method, args, result):
    with unraisable() as seen:
        assert getattr(unloaded, method)(*args) == result
    assert [(u.object, u.exc_type) for u in seen] == [(QUAL + method, RuntimeError)]


@pytest.mark.parametrize("method, args", [
    ("EnvGetInfo", ()), ("EnvSetGeoIdx", (84,)), ("EnvSetGeoStr", ("WGS-84",)), ("EnvGetGeoStr", ()),
])
def test_object_results_without_library(unloaded, method, args):
    with pytest.raises(RuntimeError, match="EnvConst.dll is not loaded"):
        getattr(unloaded, method)(*args)


def test_collector_clear_leaves_no_binding():
    svc = module.__unpickle__EnvConstService(_EnvConstService, 0xbc45686, (EnvConstWrapper(),))
    tp_clear(svc)
    with pytest.raises(RuntimeError, match="EnvConst.dll is not loaded"):
        svc.EnvGetInfo()
    assert svc.__reduce__()[1] == (_EnvConstService, 0xbc45686, (None,))


def test_lifecycle_methods_without_binding(registry):
    svc = module.__unpickle__EnvConstService(_EnvConstService, 0xbc45686, None)
    for name in ("initialize", "deinitialize"):
        with pytest.raises(AttributeError, match=f"'NoneType' object has no attribute '{name}'"):
            getattr(svc, name)()


# ---- construction and registration -------------------------------------------

def test_construction_registers_after_the_root_library(registry):
    svc = _EnvConstService()
    assert [type(s).__name__ for s in registry._service_list] == ["DllMainService", "_EnvConstService"]
    assert registry._service_list[-1] is svc and svc.EnvGetGeoIdx() == 72


def test_construction_arguments_refused(registry):
    with pytest.raises(TypeError, match=r"^__init__\(\) takes exactly 0 positional arguments \(1 given\)$"):
        _EnvConstService(1)
    with pytest.raises(TypeError, match=r"__init__\(\) got an unexpected keyword argument 'x'"):
        _EnvConstService(x=1)


def test_construction_before_the_registry_loads_nothing():
    with pytest.raises(Exception, match=r"Services is not initialized"):
        _EnvConstService()
    with standin_open("EnvConst") as lib:
        lib.Standin_LastCall.restype = ctypes.c_void_p
        assert ctypes.string_at(lib.Standin_LastCall()) == b""  # fresh: nothing called it


def test_initialize_again_reloads_without_registering(registry, monkeypatch):
    svc = _EnvConstService()
    svc.deinitialize()
    monkeypatch.chdir(registry.service_bin_path)
    assert svc.initialize() is None and svc.EnvGetGeoIdx() == 72
    assert registry._service_list.count(svc) == 1


# ---- override dispatch through the method table -------------------------------

class Quiet(_EnvConstService):
    pass


class Overrides(_EnvConstService):
    loaded = []

    def _load_required_services(self):
        Overrides.loaded.append(self)
        super()._load_required_services()

    def EnvGetGeoStr(self):
        return 5

    def EnvGetGeoIdx(self):
        return "72"

    def EnvGetGeoConst(self, k):
        return k * 2

    def EnvLoadFile(self, name):
        return name.upper()

    def EnvSetGeoIdx(self, k):
        return ("set", k)


def test_subclass_without_override_runs_the_body(registry):
    svc = Quiet()
    assert call_slot(svc, 9) == 72 and call_slot(svc, 13, 1) == 6378.135
    svc.EnvGetGeoIdx = lambda: 84  # the instance dict shadows the class's method
    assert call_slot(svc, 9) == 84 and call_slot(svc, 9, skip=1) == 72


def test_lookup_through_a_custom_getattribute(registry):
    class Custom(_EnvConstService):
        def __getattribute__(self, name):
            if name == "EnvGetGeoIdx":
                return lambda: 99
            return super().__getattribute__(name)

    svc = Custom()
    assert call_slot(svc, 9) == 99 and call_slot(svc, 7) == 5


def test_overrides_run_through_the_table(registry):
    svc = Overrides()
    assert Overrides.loaded == [svc]  # initialize called slot 2 with dispatch
    assert call_slot(svc, 13, 3) == 6.0
    assert call_slot(svc, 10, 96) == ("set", 96)
    assert svc.EnvGetGeoStr() == 5  # a Python call reaches the override itself
    with pytest.raises(TypeError, match="^Expected str, got int$"):
        call_slot(svc, 11)
    assert call_slot(svc, 11, skip=1) == "WGS-72"


@pytest.mark.parametrize("n, args, result, error", [
    (9, (), 0, TypeError),          # "72" is not an integer
    (5, (None,), -1, AttributeError),
    (5, (5,), -1, AttributeError),  # the table passes objects as given
])
def test_failed_overrides_of_native_results_are_unraisable(registry, capsys, n, args, result, error):
    svc = Overrides()
    with unraisable() as seen:
        assert call_slot(svc, n, *args) == result
    assert [(u.object, u.exc_type) for u in seen] == [(QUAL + SLOTS[n][0], error)]
    err = capsys.readouterr().err
    assert "Traceback" in err and QUAL + SLOTS[n][0] in err


# ---- pickling ------------------------------------------------------------------

def test_pickling_a_constructed_service_fails_in_the_binding(env):
    fn, args, state = env.__reduce__()
    assert fn is module.__unpickle__EnvConstService and args == (EnvConstService, 0xbc45686, None)
    assert type(state[0]) is EnvConstWrapper and state[1] == {}
    with pytest.raises(TypeError, match=r"^self.fp_EnvGetFkConst,.*,self.fp_EnvSetGeoStr cannot be"):
        pickle.dumps(env)


def test_unpickle_function(registry):
    with pytest.raises(pickle.PickleError) as e:
        module.__unpickle__EnvConstService(_EnvConstService, 1, None)
    assert str(e.value) == "Incompatible checksums (1 vs 0xbc45686 = (_earth_model_wrapper))"
    with pytest.raises(TypeError, match=r"__unpickle__EnvConstService\(\) takes exactly 3 positional arguments \(2 given\)"):
        module.__unpickle__EnvConstService(_EnvConstService, 1)
    svc = module.__unpickle__EnvConstService(_EnvConstService, 0xbc45686, None)
    assert type(svc) is _EnvConstService and svc not in registry._service_list
    assert svc.__reduce__() == (module.__unpickle__EnvConstService,
                                (_EnvConstService, 0xbc45686, (None,)))
    assert type(pickle.loads(pickle.dumps(svc))) is _EnvConstService


@pytest.mark.parametrize("state, error, message", [
    (None, TypeError, "'NoneType' object is not subscriptable"),
    ([None], TypeError, "Expected tuple, got list"),
    ((), IndexError, "tuple index out of range"),
    ((1,), TypeError, "Cannot convert int to vorn.wrappers.earth_model_wrapper.EnvConstWrapper"),
])
def test_setstate_errors(state, error, message):
    svc = module.__unpickle__EnvConstService(_EnvConstService, 0xbc45686, None)
    with pytest.raises(error) as e:
        svc.__setstate__(state)
    assert str(e.value) == message


def test_setstate_takes_a_binding_and_the_dict():
    svc = module.__unpickle__EnvConstService(Quiet, 0xbc45686, (EnvConstWrapper(), {"a": 1}))
    assert svc.a == 1 and type(svc.__reduce__()[2][0]) is EnvConstWrapper


# ---- the module and the facade ---------------------------------------------------

def test_module_namespace():
    assert module.__test__ == {}
    assert module.Services is Services and module.DllMainService is DllMainService
    assert [m for m in _EnvConstService.__dict__ if not m.startswith("__")][:4] == [
        "initialize", "deinitialize", "_load_required_services", "EnvInit"]
    assert _EnvConstService.__doc__ is None and _EnvConstService.initialize.__doc__ is None
    assert _EnvConstService.EnvGetFkPtr.__doc__.startswith("EnvGetFkPtr\nReturns a handle")


def test_facade_is_a_singleton_until_deinitialized(registry):
    import vorn.services.env_const_service as facade
    first = EnvConstService()
    assert EnvConstService() is first and isinstance(first, _EnvConstService)
    assert first.deinitialize() is None
    second = EnvConstService()
    assert second is not first and second.EnvGetGeoIdx() == 72
    assert list(vars(EnvConstService))[:3] == ["__module__", "__metaclass__", "deinitialize"]
    assert EnvConstService.deinitialize.__qualname__ == "EnvConstService.deinitialize"
    assert "_EnvConstService" not in vars(facade) and facade.__test__ == {}


def test_registry_shutdown_forgets_the_facade(registry):
    first = EnvConstService()
    folder = registry.service_bin_path
    registry.deinitialize()
    registry.initialize(folder)
    assert EnvConstService() is not first
