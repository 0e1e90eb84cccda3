"""The environment-constant service against its stand-in: every method,
argument checks in their order, overrides of its methods through the table,
the facade over the registry. The frame it stands on is tested in
test_service_frame.py."""
import pytest

from support import last_call, slot_of, slots, unraisable
from test_time_func_standin import NOT_FILES, bad_file
from vorn.services._earth_model_service import _EnvConstService
from vorn.services.env_const_service import EnvConstService
from vorn.services.root_library_service import DllMainService

QUAL = "vorn.services._earth_model_service._EnvConstService."


def call_slot(obj, n, *args, skip=0):
    return slot_of(_EnvConstService, n)(obj, *args, skip)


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
    for n, s in enumerate(slots(_EnvConstService)[3:], 3):
        call_slot(env, n, *args.get(n, ()))
        assert last_call("EnvConst")[0] == s.name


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


# ---- overrides through the method table -----------------------------------------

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


def test_overrides_run_through_the_table(registry):
    svc = Overrides()
    assert Overrides.loaded == [svc]  # initialize called slot 2 with dispatch
    assert call_slot(svc, 13, 3) == 6.0
    assert call_slot(svc, 10, 96) == ("set", 96)
    assert svc.EnvGetGeoStr() == 5  # a Python call reaches the override itself
    with pytest.raises(TypeError, match="^Expected str, got int$"):
        call_slot(svc, 11)
    assert call_slot(svc, 11, skip=1) == "WGS-72"


def test_registry_shutdown_forgets_the_facade(registry):
    first = EnvConstService()
    folder = registry.service_bin_path
    registry.deinitialize()
    registry.initialize(folder)
    assert EnvConstService() is not first
