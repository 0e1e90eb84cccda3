"""The environment-constant service against its stand-in: the models it
holds and their constants, the settings file, every method, argument checks
in their order, overrides of its methods through the table, the facade over
the registry. The frame it stands on is tested in test_service_frame.py."""
import ctypes

import erfa
import pytest

import support
from support import last_call, slot_of, slots, unraisable
from test_time_func_standin import NOT_FILES, bad_file
from vorn.services._earth_model_service import _EnvConstService
from vorn.services.env_const_service import EnvConstService
from vorn.services.root_library_service import DllMainService

QUAL = "vorn.services._earth_model_service._EnvConstService."


def call_slot(obj, name, *args, skip=0):
    return slot_of(_EnvConstService, name)(obj, *args, skip)


@pytest.fixture
def env(registry):
    return EnvConstService()


@pytest.fixture
def native(env):
    """The stand-in the service has loaded, for calls that bypass it."""
    with support.standin_open("EnvConst") as lib:
        yield lib


def last_error():
    return DllMainService().GetLastErrMsg().rstrip()


# ---- the stand-in through the service -------------------------------------

def test_init_takes_only_the_root_handle(env):
    root = DllMainService().apptr
    assert env.EnvInit(root) == 0
    for wrong in (0, root + 1, root & 0xFFFFFFFF):
        assert env.EnvInit(wrong) != 0
        assert "handle" in last_error()
    env.EnvInit(float(root & 0xFFFFFF) + 0.9)
    assert last_call("EnvConst") == ("EnvInit", [("q", root & 0xFFFFFF)])


def test_defaults_and_whole_fields(env, native):
    assert (env.EnvGetGeoIdx(), env.EnvGetGeoStr(), env.EnvGetFkIdx()) == (72, "WGS-72", 5)
    info = env.EnvGetInfo()
    assert len(info) == 128 and info.startswith("Vorn stand-in EnvConst") and info.endswith(" ")
    # The stand-in fills each field whole and writes nothing past it.
    for export, text in [("EnvGetInfo", info), ("EnvGetGeoStr", "WGS-72")]:
        buf = ctypes.create_string_buffer(b"\xff" * (len(text) + 2), len(text) + 2)
        getattr(native, export)(buf)
        assert buf.raw == text.encode() + b"\xff\xff", f"{export} wrote past its field"


@pytest.mark.parametrize("setter, value, geo, name, radius", [
    ("EnvSetGeoIdx", 84, 84, "WGS-84", 6378.137),
    ("EnvSetGeoIdx", 96, 96, "EGM-96", 6378.1363),
    ("EnvSetGeoStr", "WGS-84", 84, "WGS-84", 6378.137),
    ("EnvSetGeoStr", "EGM-96", 96, "EGM-96", 6378.1363),
    ("EnvSetGeoIdx", 85, 72, "WGS-72", 6378.135),
    ("EnvSetGeoStr", "WGS-85", 72, "WGS-72", 6378.135),
    ("EnvSetGeoStr", "", 72, "WGS-72", 6378.135),
])
def test_geo_model_by_number_and_by_name(env, setter, value, geo, name, radius):
    assert getattr(env, setter)(value) is None
    assert (env.EnvGetGeoIdx(), env.EnvGetGeoStr(), env.EnvGetGeoConst(1)) == (geo, name, radius)
    if geo == 72:
        assert "unknown GEO model" in last_error()


def test_fk_model(env):
    env.EnvSetFkIdx(4)
    assert env.EnvGetFkIdx() == 4
    env.EnvSetFkIdx(6)
    assert env.EnvGetFkIdx() == 4 and "unknown FK model" in last_error()
    env.EnvSetFkIdx(5)
    assert env.EnvGetFkIdx() == 5


def test_settings_file_round_trip(env, tmp_path):
    path = tmp_path / "env.txt"
    env.EnvSetGeoIdx(84)
    env.EnvSetFkIdx(4)
    assert env.EnvSaveFile(str(path), saveForm=0, saveMode=0) == 0
    env.EnvSetGeoIdx(96)
    env.EnvSetFkIdx(5)
    assert env.EnvLoadFile(str(path)) == 0
    assert (env.EnvGetGeoIdx(), env.EnvGetFkIdx()) == (84, 4)

    # Appending adds a block; the later settings win.
    env.EnvSetGeoIdx(96)
    assert env.EnvSaveFile(str(path), 1, 0) == 0
    env.EnvSetGeoIdx(72)
    assert env.EnvLoadFile(str(path)) == 0
    assert env.EnvGetGeoIdx() == 96
    assert path.read_text().count("GEOCONST = 84") == path.read_text().count("GEOCONST = 96") == 1

    # Creating starts the file afresh.
    assert env.EnvSaveFile(str(path), 0, 0) == 0
    assert path.read_text().count("GEOCONST") == 1

    before = path.read_text()
    for mode, form in [(0, 1), (1, -1), (2, 0)]:
        assert env.EnvSaveFile(str(path), mode, form) != 0
    assert path.read_text() == before


@pytest.mark.parametrize("bad", [
    "missing", *NOT_FILES, b"", b"GEOCONST = 73\n", b"FKCONST = 5\nGEOCONST = 84 x\n",
    b"GEO = 84\n", b"GEOCONST = 84\nFKCONST = 6\n", b"GEOCONST = 84\n* a comment\0with a NUL\n",
    b"GEOCONST = 84\n* last line\0", b"*" + b"-" * 254 + b"GEOCONST = 84\n",
])
def test_bad_files_change_nothing(env, tmp_path, bad):
    assert env.EnvLoadFile(str(bad_file(tmp_path, bad))) != 0
    assert last_error().startswith("EnvLoadFile: ")
    assert (env.EnvGetGeoIdx(), env.EnvGetFkIdx()) == (72, 5)


def test_load_reads_comments_and_blank_lines(env, tmp_path):
    path = tmp_path / "env.txt"
    path.write_text("* settings\n\nFKCONST = 4\n  GEOCONST=96  \n")
    assert env.EnvLoadFile(str(path)) == 0
    assert (env.EnvGetGeoIdx(), env.EnvGetFkIdx()) == (96, 4)


# Published defining values: radius (km), flattening, J2, J3, J4, GM (km^3/s^2),
# rotation rate (rad/s).
GEO_CONSTANTS = {
    72: (6378.135, 1 / 298.26, 1.082616e-3, -2.53881e-6, -1.65597e-6, 398600.8,
         7.292115147e-5),
    84: (6378.137, 1 / 298.257223563, 1.08262998905e-3, -2.53215306e-6, -1.61098761e-6,
         398600.4418, 7.292115e-5),
}
ERFA_ELLIPSOID = {72: 3, 84: 1}


@pytest.mark.parametrize("model", sorted(GEO_CONSTANTS))
def test_geo_constants(env, native, model):
    env.EnvSetGeoIdx(model)
    got = [env.EnvGetGeoConst(k) for k in range(1, 8)]
    assert got == list(GEO_CONSTANTS[model])
    a, f = erfa.eform(ERFA_ELLIPSOID[model])
    assert got[0] * 1000 == pytest.approx(a, rel=1e-15)
    assert got[1] == pytest.approx(f, rel=1e-15)
    # Through the service the double arrives bit for bit as the library gave it.
    native.EnvGetGeoConst.restype = ctypes.c_double
    assert [native.EnvGetGeoConst(k) for k in range(1, 8)] == got


def test_fk_constants_and_handle(env, native):
    fk5 = [env.EnvGetFkConst(k) for k in (1, 2, 3)]
    assert fk5 == [1.72027916940703639e-2, 5.07551419432269442e-15, 1.7321343856509374]
    handle5 = env.EnvGetFkPtr()
    env.EnvSetFkIdx(4)
    assert [env.EnvGetFkConst(k) for k in (1, 2, 3)] == [fk5[0], 0.0, fk5[2]]
    handle4 = env.EnvGetFkPtr()
    assert handle4 > 2**32 and handle5 > 2**32
    assert (handle4 & 0xFF, handle5 & 0xFF) == (4, 5)
    native.EnvGetFkPtr.restype = ctypes.c_int64
    assert native.EnvGetFkPtr() == handle4


@pytest.mark.parametrize("export, index", [
    ("EnvGetGeoConst", 0), ("EnvGetGeoConst", 8), ("EnvGetFkConst", 0), ("EnvGetFkConst", 4),
])
def test_unknown_constant(env, export, index):
    assert getattr(env, export)(index) == 0.0
    assert "unknown constant" in last_error()


# ---- every slot, arguments ---------------------------------------------------

def test_every_slot_calls_its_export(env, tmp_path):
    args = {"EnvInit": (DllMainService().apptr,), "EnvLoadFile": (str(tmp_path / "x"),),
            "EnvSaveFile": (str(tmp_path / "y"), 0, 0), "EnvSetFkIdx": (5,), "EnvSetGeoIdx": (72,),
            "EnvSetGeoStr": ("WGS-72",), "EnvGetGeoConst": (1,), "EnvGetFkConst": (1,)}
    for s in slots(_EnvConstService)[3:]:
        call_slot(env, s.name, *args.get(s.name, ()))
        assert last_call("EnvConst")[0] == s.name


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
    assert call_slot(svc, "EnvGetGeoConst", 3) == 6.0
    assert call_slot(svc, "EnvSetGeoIdx", 96) == ("set", 96)
    assert svc.EnvGetGeoStr() == 5  # a Python call reaches the override itself
    with pytest.raises(TypeError, match="^Expected str, got int$"):
        call_slot(svc, "EnvGetGeoStr")
    assert call_slot(svc, "EnvGetGeoStr", skip=1) == "WGS-72"


def test_registry_shutdown_forgets_the_facade(registry):
    first = EnvConstService()
    folder = registry.service_bin_path
    registry.deinitialize()
    registry.initialize(folder)
    assert EnvConstService() is not first
