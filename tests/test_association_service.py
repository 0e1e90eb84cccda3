"""The association service against its stand-in: the start-up of its
fourteen required services and their shut-down, every method reaching its
export with its arguments in order, parameters, cards, files, multipliers and
the retag file, association checks and residuals with the keys' errors, the
track window, argument and text rules, overrides of its record and track
methods through the table. The frame it stands on is tested in
test_service_frame.py."""
import ctypes

import pytest

import vorn.standin
import support
from support import ADDRESS as P, check_calls, last_call, slot, unraisable
from vorn.data.double_data_buffer import DoubleDataBuffer100, DoubleDataBuffer128
from vorn.data.keys.craft_tag import SatKey
from vorn.data.keys.craft_tag_list import SatKeyList
from vorn.data.keys.sighting_tag import ObsKey
from vorn.data.keys.sighting_tag_array import ThreeObsKeyArray
from vorn.data.keys.sighting_tag_list import ObsKeyList
from vorn.data.pos_vel_llh import PosVelLLH
from vorn.data.rotas.association_multiplier_array import AssociationMultiplierArray
from vorn.services import _association_service as module
from vorn.services._association_service import _RotasService
from vorn.services.root_library_service import DllMainService

QUAL = "vorn.services._association_service._RotasService."
I32, I64, OBJ = ctypes.c_int32, ctypes.c_int64, ctypes.py_object
REQUIRED = ["DllMainService", "EnvConstService", "TimeFuncService", "AstroFuncService",
            "TleService", "SpVecService", "VcmService", "ExtEphemService", "Sgp4PropService",
            "SpPropService", "SensorService", "SatStateService", "ObsService", "ObsOpsService"]
DEFAULTS = ("TAG  ", 2.0, 0.05, 0.05, 10.0, 4, 3, 0, 0, 1, 0, 0, 0, 0, 0)
PARAMS = ["rotasMode", "grossBeta", "betaLimit", "deltaTLimit", "deltaHLimit", "astat2Mult",
          "prtFlag", "retagFlag", "ltcFlag", "maxNumAssoc", "debiasFlag", "diagMode",
          "covPrtFlag", "isTrackMode", "remRetagObs", "extArr"]


@pytest.fixture
def svc(registry):
    return _RotasService()


def call_slot(obj, n, restype, *args, argtypes=(), skip=0):
    return slot(_RotasService, n, restype, *argtypes, ctypes.c_int)(obj, *args, skip)


def sat_key(k=12345):
    key = SatKey()
    key.set_key_and_verify(k)
    return key


def obs_key(k=12345001):
    key = ObsKey()
    key.set_key_and_verify(k)
    return key


def key_list(*keys):
    keys_ = ObsKeyList(len(keys))
    if keys:
        addr = slot(ObsKeyList, 0, ctypes.c_void_p)(keys_)
        (ctypes.c_int64 * len(keys)).from_address(addr)[:] = keys
    return keys_


def fill(record, values):
    for k, v in enumerate(values):
        record.data[k] = v
    return record


def buffer128(*values):
    return fill(DoubleDataBuffer128(), values)


def state(key):
    """What the stand-in writes into a PosVelLLH for a key."""
    a, b = key % 1000, key // 1000 % 1000
    return [7000.0 + a, b, 0.0, 0.0, 7.5, 0.0, 0.0, b / 10.0, 621.863 + a]


# ---- start-up and shut-down ------------------------------------------------------------

def test_start_up_brings_the_fourteen_services_up_in_order_then_inits(registry):
    svc = _RotasService()
    assert [type(s).__name__ for s in registry._service_list] == REQUIRED + ["_RotasService"]
    assert registry._service_list[-1] is svc
    assert last_call("Rotas") == ("RotasInit", [("q", DllMainService().apptr)])
    assert svc.RotasGetInfo().startswith("Vorn stand-in Rotas")


def test_registry_shuts_everything_down_last_first(registry):
    class Rotas(_RotasService):
        pass

    svc = Rotas()
    svc.RotasSetPField(6, "9")
    order = []
    for s in registry._service_list:
        def deinit(s=s, orig=s.deinitialize):
            order.append(type(s).__name__)
            orig()
        s.deinitialize = deinit
    registry.deinitialize()
    assert order == ["Rotas"] + REQUIRED[::-1] and registry._service_list == []
    with pytest.raises(RuntimeError, match="Rotas.dll is not loaded"):
        svc.RotasGetPAll()
    # brought up again: a fresh library with its defaults
    registry.initialize(vorn.standin.FOLDER)
    assert _RotasService().RotasGetPAll()[:15] == DEFAULTS


def test_init_status_is_not_examined(registry, monkeypatch):
    class Root:
        apptr = 7  # not the root library's handle: the library refuses it

    monkeypatch.setattr(module, "DllMainService", Root)
    svc = _RotasService()
    assert last_call("Rotas") == ("RotasInit", [("q", 7)])
    assert registry._service_list[-1] is svc


def test_construction_before_the_registry_loads_nothing():
    with pytest.raises(Exception, match=r"^Services is not initialized, Call Services\(\)"):
        _RotasService()


def test_overridden_load_runs_in_initialize(registry):
    class Rotas(_RotasService):
        def _load_required_services(self):
            DllMainService()

    Rotas()
    assert [type(s).__name__ for s in registry._service_list] == ["DllMainService", "Rotas"]


# ---- every method reaches its export --------------------------------------------------

def test_every_method_calls_its_export_with_its_arguments_in_order(svc):
    sat, obs, keys = sat_key(), obs_key(), key_list(5, 6, 7)
    pall = dict(zip(PARAMS, ("FTAG", 1.5, 0.25, 0.5, 8.0, 2, 1, 3, 2, 6, 1, 5, 1, 1, 1,
                             DoubleDataBuffer128())))
    calls = [
        ("RotasInit", (-(2**40) - 3,), {}, [("q", -(2**40) - 3)]),
        ("RotasGetInfo", (), {}, [("q", P)]),
        ("RotasLoadFile", ("nowhere",), {}, [("q", P)]),
        ("RotasLoadCard", ("XX",), {}, [("q", P)]),
        ("RotasSaveFile", (), {"saveForm": 7, "saveMode": -2, "rotasFile": "f"},
         [("q", P), ("i", -2), ("i", 7)]),
        ("RotasGetPCard", (), {}, [("q", P)]),
        ("RotasGetPAll", (), {}, [("q", P)] * 16),
        ("RotasSetPAll", (), dict(reversed(pall.items())),
         [("q", P), ("d", 1.5), ("d", 0.25), ("d", 0.5), ("d", 8.0), ("i", 2), ("i", 1),
          ("i", 3), ("i", 2), ("i", 6), ("i", 1), ("i", 5), ("i", 1), ("i", 1), ("i", 1),
          ("q", P)]),
        ("RotasGetPField", (3,), {}, [("i", 3), ("q", P)]),
        ("RotasSetPField", (), {"valueStr": "1", "xf_RP": 4}, [("i", 4), ("q", P)]),
        ("RotasGetAssocMultipliers", (), {}, [("q", P)]),
        ("RotasSetAssocMultipliers", (AssociationMultiplierArray(),), {}, [("q", P)]),
        ("RotasHasASTAT", (), {"obsKey": obs, "satKey": sat}, [("q", 12345), ("q", 12345001)]),
        ("RotasComputeObsResiduals", (sat, obs), {},
         [("q", 12345), ("q", 12345001)] + [("q", P)] * 3),
        ("RotasComputeTrackResiduals", (), {"satKey": sat, "trackLength": 3, "trackStartIdx": 0,
                                            "obsKeys": keys},
         [("q", slot(ObsKeyList, 0, ctypes.c_void_p)(keys)), ("i", 0), ("i", 3), ("q", 12345)]
         + [("q", P)] * 5),
        ("RotasGetRetagObsFile", (), {}, [("q", P)]),
        ("RotasSetRetagObsFile", ("r.obs",), {}, [("q", P)]),
    ]
    assert [c[0] for c in calls] == [m for m in _RotasService.__dict__ if m.startswith("Rotas")]
    check_calls(svc, "Rotas", calls)


def test_slots_are_in_table_order(svc):
    assert call_slot(svc, "RotasGetPAll", OBJ)[:15] == DEFAULTS
    assert last_call("Rotas")[0] == "RotasGetPAll"
    assert call_slot(svc, "RotasHasASTAT", I32, sat_key(), obs_key(), argtypes=[OBJ, OBJ]) == 1
    assert call_slot(svc, "RotasGetRetagObsFile", OBJ) == " " * 512
    assert last_call("Rotas")[0] == "RotasGetRetagObsFile"


# ---- parameters, cards, files, multipliers, retag file -------------------------------------

def test_all_parameters_at_once(svc):
    got = svc.RotasGetPAll()
    assert got[:15] == DEFAULTS and type(got[15]) is DoubleDataBuffer128
    assert [type(v) for v in got[:15]] == [str] + [float] * 4 + [int] * 10
    assert svc.RotasGetPAll()[15] is not got[15]

    new = ("ALLEL", 1.5, 0.1, 0.2, 5.0, 3, 1, 2, 1, 7, 1, 9, 1, 1, 1)
    assert svc.RotasSetPAll(*new, buffer128(*[k / 7 for k in range(128)])) is None
    got = svc.RotasGetPAll()
    assert got[:15] == new and list(got[15].data) == [k / 7 for k in range(128)]
    # a mode shorter than its field reaches the library padded, and reads back whole
    svc.RotasSetPAll(**dict(zip(PARAMS, ("TAG",) + new[1:] + (buffer128(),))))
    assert svc.RotasGetPAll()[0] == "TAG  "


def test_fields_by_number(svc):
    assert svc.RotasSetPField(1, "FTAG") is None and svc.RotasSetPField(xf_RP=2, valueStr="1.25") is None
    one, two = svc.RotasGetPField(1), svc.RotasGetPField(2)
    assert len(one) == len(two) == 512
    assert one.rstrip() == "FTAG" and two.rstrip() == "1.25"
    assert svc.RotasGetPAll()[:2] == ("FTAG ", 1.25)
    svc.RotasSetPField(7, "9")  # refused by the library: nothing reported, nothing changed
    assert svc.RotasGetPAll()[6] == 3


def test_card_and_file_round_trip(svc, tmp_path):
    card = svc.RotasGetPCard()
    assert len(card) == 512 and card.startswith("RP TAG  ")
    svc.RotasSetPField(6, "11")
    svc.RotasSetRetagObsFile("retag.obs")
    svc.RotasSetAssocMultipliers(fill(AssociationMultiplierArray(), range(1, 13)))
    path = str(tmp_path / "rotas.txt")
    assert svc.RotasSaveFile(path, 0, 0) == 0
    assert svc.RotasSaveFile(saveForm=1, saveMode=0, rotasFile=path) != 0
    assert svc.RotasLoadCard(card) == 0
    svc.RotasSetRetagObsFile("")
    assert svc.RotasGetPAll()[5] == 4
    assert svc.RotasLoadFile(path) == 0
    assert svc.RotasGetPAll()[5] == 11 and svc.RotasGetRetagObsFile().rstrip() == "retag.obs"
    assert list(svc.RotasGetAssocMultipliers().data) == list(range(1, 13))
    assert svc.RotasLoadFile(str(tmp_path / "none")) != 0
    assert svc.RotasLoadCard("ZZ not a card") != 0


def test_multipliers_and_retag_file(svc):
    first = svc.RotasGetAssocMultipliers()
    assert type(first) is AssociationMultiplierArray and list(first.data) == [1] * 12
    assert svc.RotasGetAssocMultipliers() is not first
    fill(first, [-5] * 12)
    assert svc.RotasSetAssocMultipliers(first) is None
    assert list(svc.RotasGetAssocMultipliers().data) == [-5] * 12

    assert svc.RotasSetRetagObsFile("out/retag.b3") is None
    name = svc.RotasGetRetagObsFile()
    assert len(name) == 512 and name.rstrip() == "out/retag.b3"
    assert len(svc.RotasGetInfo()) == 128


# ---- association checks and residuals ---------------------------------------------------

@pytest.mark.parametrize("sat, obs, answer", [
    (12345, 12345001, 1), (12345, 12346001, 0), (10**7 + 12345, 12345001, 1), (-1, 12345001, 0),
])
def test_has_astat(svc, sat, obs, answer):
    s, o = SatKey(), ObsKey()
    s.set_key_and_verify(sat)
    o.set_key_and_verify(obs)
    assert svc.RotasHasASTAT(s, o) == answer


def test_key_subclasses_hand_their_own_key(svc):
    class Renumbered(SatKey):
        @property
        def key(self):
            return 777

    svc.RotasHasASTAT(Renumbered(), obs_key())
    assert last_call("Rotas")[1] == [("q", 777), ("q", 12345001)]


def test_obs_residuals(svc):
    sat, obs = sat_key(12345), obs_key(12347002)
    res, sat_elts, ob_elts = first = svc.RotasComputeObsResiduals(sat, obs)
    assert (type(res), type(sat_elts), type(ob_elts)) == (DoubleDataBuffer100, PosVelLLH, PosVelLLH)
    assert list(res.data) == [0.002 + i / 1e6 for i in range(100)]
    assert list(sat_elts.data) == state(12345) and list(ob_elts.data) == state(12347002)
    assert not sat.errors and not obs.errors
    second = svc.RotasComputeObsResiduals(sat, obs)
    assert all(a is not b for a, b in zip(first, second)) and sat_elts is not ob_elts


def test_obs_residuals_failure_is_recorded_on_both_keys_satellite_first(svc):
    seen = []

    class Sat(SatKey):
        def add_error(self, value):
            seen.append(("sat", value))
            super().add_error(value)

    class Obs(ObsKey):
        def add_error(self, value):
            seen.append(("obs", value))
            super().add_error(value)

    sat, obs = Sat(), Obs()  # never set: -1, which the library refuses
    result = svc.RotasComputeObsResiduals(satKey=sat, obsKey=obs)
    assert len(result) == 3 and seen == [("sat", 1), ("obs", 1)]
    assert sat.has_errors and obs.has_errors
    assert [e.error_value for e in sat.errors] == [1] and "not loaded" in sat.errors[0].message


def test_failing_add_error_stops_the_recording(svc):
    class Sat(SatKey):
        def add_error(self, value):
            raise KeyError("sat")

    obs = ObsKey()
    with pytest.raises(KeyError):
        svc.RotasComputeObsResiduals(Sat(), obs)
    assert not obs.errors


def test_track_residuals(svc):
    sat = sat_key(12345)
    keys = key_list(1, 12345001, 12345002, 12345003, 12345004, 99)
    res, track, card, sat_elts, ob_elts = svc.RotasComputeTrackResiduals(keys, 1, 4, sat)
    assert type(track) is ThreeObsKeyArray
    assert (track.observation1, track.observation2, track.observation3) == \
        (12345001, 12345003, 12345004)
    assert type(card) is str and len(card) == 512 and card.startswith("TRACK 4 OBS 12345001 TO 12345004")
    assert list(res.data) == [i / 1e6 for i in range(100)]
    assert list(sat_elts.data) == state(12345) and list(ob_elts.data) == state(12345003)
    # a status the library reports is not read: nothing is recorded
    unloaded = SatKey()
    assert len(svc.RotasComputeTrackResiduals(keys, 0, 1, unloaded)) == 5 and not unloaded.errors
    again = svc.RotasComputeTrackResiduals(keys, 1, 4, sat)
    assert again[1] is not track and again[3] is not again[4]


@pytest.mark.parametrize("size, start, length, error", [
    (0, 0, 0, ValueError), (3, -1, 2, IndexError), (3, 0, -1, IndexError), (3, 2, 2, IndexError),
    (3, 0, 4, IndexError), (3, 3, 0, IndexError), (3, 2**31 - 1, 2**31 - 1, IndexError),
])
def test_track_outside_the_key_list_is_refused_before_the_call(svc, size, start, length, error):
    svc.RotasGetInfo()
    with pytest.raises(error, match="obsKeys"):
        svc.RotasComputeTrackResiduals(key_list(*range(1, size + 1)), start, length, sat_key())
    assert last_call("Rotas")[0] == "RotasGetInfo"


def test_whole_list_is_a_track(svc):
    keys = key_list(12345001, 12345002, 12345003)
    assert svc.RotasComputeTrackResiduals(keys, 0, 3, sat_key())[1].observation3 == 12345003


# ---- argument rules -------------------------------------------------------------------

@pytest.mark.parametrize("call, error, message", [
    (lambda s: s.RotasLoadFile(5), TypeError,
     r"^Argument 'rotasInputFile' has incorrect type \(expected str, got int\)$"),
    (lambda s: s.RotasLoadFile(rotasInputFile="f"), TypeError, "keyword"),
    (lambda s: s.RotasSetPAll(*DEFAULTS), TypeError,
     r"^RotasSetPAll\(\) takes exactly 16 positional arguments \(15 given\)$"),
    (lambda s: s.RotasSetPAll(*DEFAULTS, None), TypeError,
     r"^Argument 'extArr' has incorrect type \(expected vorn.data.double_data_buffer."
     r"DoubleDataBuffer128, got NoneType\)$"),
    (lambda s: s.RotasSetAssocMultipliers(None), TypeError,
     r"^Argument 'assocMultp' has incorrect type \(expected vorn.data.rotas."
     r"association_multiplier_array.AssociationMultiplierArray, got NoneType\)$"),
    (lambda s: s.RotasSetRetagObsFile(None), TypeError, None),
    (lambda s: s.RotasSetPField(1, None), TypeError, None),
    (lambda s: s.RotasSetPField(1, "caf\u00e9"), UnicodeEncodeError, "ascii"),
    (lambda s: s.RotasGetPField("1"), TypeError, "^an integer is required$"),
    (lambda s: s.RotasHasASTAT(ObsKey(), ObsKey()), TypeError,
     r"^Argument 'satKey' has incorrect type \(expected vorn.data.keys.craft_tag.SatKey, got "
     r"vorn.data.keys.sighting_tag.ObsKey\)$"),
    (lambda s: s.RotasComputeObsResiduals(None, ObsKey()), AttributeError, "key"),
    (lambda s: s.RotasComputeTrackResiduals(None, 0, 1, SatKey()), TypeError,
     r"^Argument 'obsKeys' has incorrect type \(expected vorn.data.keys.sighting_tag_list."
     r"ObsKeyList, got NoneType\)$"),
    (lambda s: s.RotasComputeTrackResiduals(SatKeyList(1), 0, 1, SatKey()), TypeError,
     r"^Argument 'obsKeys' has incorrect type .* got vorn.data.keys.craft_tag_list.SatKeyList\)$"),
    (lambda s: s.RotasComputeTrackResiduals(key_list(1), 0, 1, None), AttributeError, "key"),
])
def test_argument_errors(svc, call, error, message):
    svc.RotasGetInfo()
    with pytest.raises(error, match=message):
        call(svc)
    assert last_call("Rotas")[0] == "RotasGetInfo"


@pytest.mark.parametrize("method, args, error", [
    ("RotasLoadFile", (None,), TypeError), ("RotasLoadFile", ("f\u00e9",), UnicodeEncodeError),
    ("RotasLoadCard", (None,), TypeError), ("RotasSaveFile", (None, 0, 0), TypeError),
    ("RotasHasASTAT", (None, ObsKey()), AttributeError),
])
def test_native_results_report_failures_and_make_no_call(svc, method, args, error):
    svc.RotasGetInfo()
    with unraisable() as seen:
        # a failure is never a success: status methods answer -1
        assert getattr(svc, method)(*args) == (0 if method == "RotasHasASTAT" else -1)
    assert [(u.object, u.exc_type) for u in seen] == [(QUAL + method, error)]
    assert last_call("Rotas")[0] == "RotasGetInfo"


# ---- the library not loaded ---------------------------------------------------------

class Overrides(_RotasService):
    def RotasGetAssocMultipliers(self):
        return DoubleDataBuffer128()

    def RotasGetPCard(self):
        return 5

    def RotasHasASTAT(self, satKey, obsKey):
        return "1"

    def RotasComputeTrackResiduals(self, obsKeys, trackStartIdx, trackLength, satKey):
        return ("seen", trackStartIdx, trackLength)

    def RotasLoadCard(self, card):
        return 3


def test_overrides(registry):
    svc = Overrides()
    with pytest.raises(TypeError, match=r"^Cannot convert vorn.data.double_data_buffer."
                                        r"DoubleDataBuffer128 to vorn.data.rotas."):
        call_slot(svc, "RotasGetAssocMultipliers", OBJ)
    with pytest.raises(TypeError, match=r"^Expected str, got int$"):
        call_slot(svc, "RotasGetPCard", OBJ)
    with unraisable() as seen:
        assert call_slot(svc, "RotasHasASTAT", I32, sat_key(), obs_key(), argtypes=[OBJ, OBJ]) == 0
    assert [(u.object, u.exc_type) for u in seen] == [(QUAL + "RotasHasASTAT", TypeError)]
    assert call_slot(svc, "RotasComputeTrackResiduals", OBJ, key_list(1), 0, 1, sat_key(),
                     argtypes=[OBJ, I32, I32, OBJ]) == ("seen", 0, 1)
    assert call_slot(svc, "RotasLoadCard", I32, "RP", argtypes=[OBJ]) == 3
    # the class's own body, through the table without dispatch
    assert call_slot(svc, "RotasHasASTAT", I32, sat_key(), obs_key(), argtypes=[OBJ, OBJ], skip=1) == 1
    assert type(call_slot(svc, "RotasGetAssocMultipliers", OBJ, skip=1)) is AssociationMultiplierArray


# ---- the module -------------------------------------------------------------------------

def test_module_namespace():
    from vorn.services.obs_service import ObsService
    from vorn.services.sat_state_service import SatStateService
    assert module.__test__ == {} and module.DllMainService is DllMainService
    assert module.ObsService is ObsService and module.SatStateService is SatStateService
    assert [n for n in REQUIRED if hasattr(module, n)] == REQUIRED
    assert len(support.slots(_RotasService)) == 3 + len(support.exports("Rotas"))
