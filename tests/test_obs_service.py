"""The observation service end to end on the Obs.dll stand-in: start-up, type
codes, adding from cards and records, reading back as the type's record,
updating, removing, listing in every order, groups and files, single fields
and cards, every error path with what it leaves on the key, overrides of its
methods through the table, the module's imports. The frame it stands on is
tested in test_service_frame.py."""
import ctypes
import subprocess
import sys

import pytest

import support
from support import last_call, slot, tp_clear, unraisable
from vexlib.vector3 import Vector3
from vorn.data import obs
from vorn.data.keys.sighting_tag import ObsKey
from vorn.data.keys.sighting_tag_list import ObsKeyList
from vorn.services import _sighting_service as module
from vorn.services._sighting_service import _ObsService
from vorn.services.obs_service import ObsService
from vorn.services.root_library_service import DllMainService

QUAL = "vorn.services._sighting_service._ObsService."
I32, I64, OBJ = ctypes.c_int32, ctypes.c_int64, ctypes.py_object


@pytest.fixture
def svc(registry):
    s = ObsService()
    s.ObsRemoveAll()  # another test's library may still hold observations
    return s


def call_slot(obj, name, restype, *args, argtypes=(), skip=0):
    return slot(_ObsService, name, restype, *argtypes, ctypes.c_int)(obj, *args, skip)


# Loose fields of a card; `typ` is the observation type character.
def fields(sat=12345, sen=211, t=25934.5, typ="4", el=12.5, az=-45.25, pos=(0.0, 0.0, 0.0)):
    return dict(secClass=85, satNum=sat, senNum=sen, obsTimeDs50UTC=t, elOrDec=el, azOrRA=az,
                range=1000.0, rangeRate=-1.5, elRate=0.125, azRate=-0.25, rangeAccel=1e-3,
                obsType=ord(typ), trackInd=4, ASTAT=2, siteTag=77, spadocTag=9, pos=Vector3(*pos))


def b3(svc, **kw):
    return svc.ObsFieldsToB3Card(**fields(**kw))


def add(svc, **kw):
    key = svc.ObsAddFrB3Card(b3(svc, **kw))
    assert key.is_loaded and not key.errors
    return key


def type4(sat=12345, t=25934.5):
    return obs.ObType4(83, sat, 211, t, 3, 1, 2, 4, 10.0, 20.0, 500.0, 1.5, 0.25, 0.5, 1.75)


# ---- start-up and information ------------------------------------------------

def test_start_up_brings_the_services_up_in_order_then_inits(registry):
    svc = _ObsService()
    names = [type(s).__name__ for s in registry._service_list]
    wanted = ["DllMainService", "TimeFuncService", "EnvConstService", "AstroFuncService",
              "SensorService", "_ObsService"]
    assert [n for n in names if n in wanted] == wanted and registry._service_list[-1] is svc
    assert last_call("Obs") == ("ObsInit", [("q", DllMainService().apptr)])


def test_information_methods(svc):
    info = svc.ObsGetInfo()
    assert len(info) == 128 and info.startswith("Vorn stand-in Obs") and info.endswith(" ")
    assert svc.ObsSetTTYYear(2019) is None and last_call("Obs") == ("ObsSetTTYYear", [("i", 2019)])
    root = DllMainService().apptr
    assert svc.ObsInit(root) == 0 and svc.ObsInit(root + 1) != 0


@pytest.mark.parametrize("char, code", [("0", 0), ("9", 9), ("M", 18), ("O", 19)])
def test_type_codes(svc, char, code):
    assert svc.ObsTypeCToI(char) == code and svc.ObsTypeIToC(code) == char


def test_type_code_edges(svc):
    assert svc.ObsTypeCToI("X") == -1
    assert all(len(svc.ObsTypeIToC(i)) == 1 for i in range(128))
    svc.ObsGetCount()
    for arg, error in [("", ValueError), ("ab", ValueError), (None, TypeError)]:
        with unraisable() as seen:
            assert svc.ObsTypeCToI(arg) == 0
        assert [(u.object, u.exc_type) for u in seen] == [(QUAL + "ObsTypeCToI", error)]
    assert last_call("Obs")[0] == "ObsGetCount"  # none of them reached the library
    with pytest.raises(TypeError, match=r"^Argument 'obsTypeChar' has incorrect type \(expected str, got int\)$"):
        svc.ObsTypeCToI(5)
    with pytest.raises(TypeError):
        svc.ObsTypeCToI(obsTypeChar="M")


# ---- adding, reading back, updating, removing -----------------------------------

READ_BACK = [("0", "rng_rate", -1.5), ("1", "az", -45.25), ("2", "rng", 1000.0),
             ("3", "el", 12.5), ("5", "ra", -45.25), ("6", "rng", 1000.0), ("7", "pos_efg", None),
             ("8", "sensor_efg", None), ("9", "dec", 12.5), ("M", "rng", 1000.0)]


@pytest.mark.parametrize("typ, attr, value", READ_BACK)
def test_read_back_as_the_type_class(svc, typ, attr, value):
    key = add(svc, typ=typ, pos=(1.0, 2.0, 3.0))
    rec = svc.ObsGetAllFields(key)
    assert type(rec).__name__ == "ObType" + typ and rec.sighting_tag is key
    got = getattr(rec, attr)
    if value is None:
        assert (got.x, got.y, got.z) == (1.0, 2.0, 3.0)
    else:
        assert got == value
    assert (rec.sat_number, rec.sen_number, rec.time_utc) == (12345, 211, 25934.5)


def test_type_4_round_trips_every_field(svc):
    key = add(svc)
    rec = svc.ObsGetAllFields(key)
    assert type(rec) is obs.ObType4
    assert (rec.security_classification, rec.obs_type, rec.track_indicator, rec.astat,
            rec.site_tag, rec.spadoc_tag) == ("U", "4", 4, 2, 77, 9)
    assert (rec.el, rec.az, rec.rng, rec.rng_rate, rec.el_rate, rec.az_rate, rec.rng_accel) == (
        12.5, -45.25, 1000.0, -1.5, 0.125, -0.25, 1e-3)


def test_add_from_fields_verifies_the_records_own_key(svc):
    rec = obs.ObType8(83, 4242, 17, 26000.25, 5, 0, 0, 0, 10.0, 20.0, Vector3(7.0, 8.0, 9.0),
                      rng=321.0)
    key = svc.ObsAddFrFields(rec)
    assert key is rec.sighting_tag and key.is_loaded and key.key == svc.ObsFieldsToObsKey(4242, 17, 26000.25)
    back = svc.ObsGetAllFields(key)
    assert type(back) is obs.ObType8 and back.rng == 321.0 and back.sensor_efg.z == 9.0
    # the same record again: the library refuses it, on the same key object
    assert svc.ObsAddFrFields(rec) is key
    assert key.key == -1 and key.is_loaded and [e.error_value for e in key.errors] == [-1]


def test_update_sends_neither_satellite_sensor_nor_time(svc):
    rec = type4()
    key = svc.ObsAddFrFields(rec)
    rec.sat_number, rec.time_utc, rec.astat = 999, 30000.0, 7
    rec.az = 33.0
    assert svc.ObsUpdateFrFields(rec) is None and not key.errors
    name, args = last_call("Obs")
    assert name == "ObsUpdateFrFields" and len(args) == 17 and args[0] == ("q", key.key)
    back = svc.ObsGetAllFields(key)
    assert (back.az, back.astat, back.sat_number, back.time_utc) == (33.0, 7, 12345, 25934.5)


def test_remove(svc):
    keys = [add(svc, sat=n) for n in (1, 2, 3)]
    assert svc.ObsRemove(keys[0]) is None and svc.ObsGetCount() == 2 and not keys[0].errors
    assert svc.ObsRemove(keys[0]) is None
    assert [e.error_value for e in keys[0].errors] == [1] and keys[0].has_errors
    assert "no observation loaded" in keys[0].errors[0].message
    assert svc.ObsRemoveAll() == 0 and svc.ObsGetCount() == 0


def test_key_objects_of_subclasses(svc):
    real = add(svc)

    class Seen(ObsKey):
        key = property(lambda self: real.key)  # read as the attribute
        seen = []

        def add_error(self, value):
            Seen.seen.append(value)

    probe = Seen()
    assert svc.ObsGetField(probe, 2) == "12345"
    svc.ObsRemove(probe)
    svc.ObsRemove(probe)
    assert Seen.seen == [1] and probe.errors == []


# ---- listing ---------------------------------------------------------------------

# (sat, sen, time, type, el) of five observations with no ties in any criterion.
LOADED = [(5, 30, 25000.5, "4", 10.0), (3, 10, 25000.1, "2", 50.0), (4, 20, 25000.3, "9", 30.0),
          (1, 50, 25000.2, "3", 20.0), (2, 40, 25000.4, "1", 40.0)]
CRITERIA = {1: "tsye", 2: "te", 3: "tsyen", 4: "snte", 5: "ste", 6: "snyte", 7: "ntsye"}


def sort_key(row, criteria):
    sat, sen, t, typ, el = row
    value = dict(n=sat, s=sen, t=t, y=ord(typ), e=el)
    return tuple(value[c] for c in criteria)


@pytest.fixture
def five(svc):
    return {add(svc, sat=s, sen=n, t=t, typ=y, el=e).key: (s, n, t, y, e) for s, n, t, y, e in LOADED}


@pytest.mark.parametrize("order", [o * sign for o in CRITERIA for sign in (1, -1)])
def test_listing_orders(svc, five, order):
    by_key = sorted(five)
    expected = sorted(by_key, key=lambda k: sort_key(five[k], CRITERIA[abs(order)]), reverse=order > 0)
    listed = svc.ObsGetLoaded(order)
    assert type(listed) is ObsKeyList and [k.key for k in listed.sighting_tags] == expected
    assert all(k.is_loaded for k in listed.sighting_tags)


def test_reading_order_held_order_and_codes_passed_through(svc, five):
    arrival = list(five)
    assert [k.key for k in svc.ObsGetLoaded(-8).sighting_tags] == arrival
    assert [k.key for k in svc.ObsGetLoaded(8).sighting_tags] == arrival[::-1]
    for order in (9, 0, 10):
        assert [k.key for k in svc.ObsGetLoaded(order).sighting_tags] == sorted(five)
        assert last_call("Obs") == ("ObsGetLoaded", [("i", order), last_call("Obs")[1][1]])


def test_empty_listing_makes_no_fill_call(svc):
    listed = svc.ObsGetLoaded(9)
    assert listed.sighting_tags == [] and last_call("Obs")[0] == "ObsGetCount"
    assert svc.ObsGetLoadedGID(gid=5, order=9).sighting_tags == []


# ---- groups and files --------------------------------------------------------------

def test_groups(svc, tmp_path):
    f1, f2, out = tmp_path / "a.txt", tmp_path / "b.txt", tmp_path / "out.txt"
    f1.write_text("* group five\n" + "\n".join(b3(svc, sat=n) for n in (1, 2, 3)) + "\n")
    f2.write_text("\n".join(b3(svc, sat=n) for n in (4, 5)) + "\n")
    assert svc.ObsLoadFileGID(str(f1), 5) == 0 and svc.ObsLoadFileGID(obsFile=str(f2), gid=6) == 0
    assert (svc.ObsGetCountGID(5), svc.ObsGetCountGID(6), svc.ObsGetCount()) == (3, 2, 5)
    group = svc.ObsGetLoadedGID(gid=5, order=-7).sighting_tags
    assert [svc.ObsGetField(k, 2) for k in group] == ["1", "2", "3"]
    assert svc.ObsSaveFileGID(obsFile=str(out), gid=5, saveMode=0, saveForm=0) == 0
    assert len(out.read_text().splitlines()) == 3
    assert svc.ObsRemoveGID(5) == 0 and svc.ObsGetCount() == 2 and svc.ObsGetCountGID(5) == 0


def test_files_and_cards(svc, tmp_path):
    out = str(tmp_path / "all.txt")
    for n in (1, 2):
        assert svc.ObsLoadCard(b3(svc, sat=n)) == 0
    assert svc.ObsSaveFile(out, 0, 0) == 0 and svc.ObsRemoveAll() == 0
    assert svc.ObsLoadFile(out) == 0 and svc.ObsGetCount() == 2
    assert svc.ObsSaveFile(obsFile=out, saveMode=1, saveForm=0) == 0
    assert len(open(out).read().splitlines()) == 4
    svc.ObsRemoveAll()
    assert svc.ObsLoadFile(out) != 0 and svc.ObsGetCount() == 0  # twice the same: all or nothing
    assert svc.ObsLoadFile(str(tmp_path / "missing")) != 0
    assert svc.ObsSaveFile(out, 0, 1) != 0
    assert svc.ObsLoadCard("OBSFIL=" + out) != 0
    line1, line2 = svc.ObsFieldsToTTYCard(**{k: v for k, v in fields(typ="M", pos=(1, 2, 3)).items()
                                            if k not in ("trackInd", "ASTAT", "siteTag", "spadocTag")})
    assert svc.ObsLoadCard(line1 + "\n" + line2) == 0 and svc.ObsGetCount() == 1


# ---- single fields and cards ---------------------------------------------------------

FIELD_TEXT = {1: "U", 2: "12345", 3: "211", 4: "25934.5", 5: "12.5", 6: "12.5", 7: "-45.25",
              8: "-45.25", 9: "1000", 10: "-1.5", 11: "0.125", 12: "-0.25", 13: "0.001", 14: "M",
              15: "4", 16: "2", 17: "77", 18: "9", 19: "1", 20: "2", 21: "3", 22: "0", 23: "0",
              24: "0"}


def test_fields_by_number(svc):
    key = add(svc, typ="M", pos=(1.0, 2.0, 3.0))
    assert {n: svc.ObsGetField(key, n) for n in FIELD_TEXT} == FIELD_TEXT
    assert svc.ObsSetField(key, 5, "  33.5 ") is None and svc.ObsGetField(obsKey=key, xf_Obs=6) == "33.5"
    assert svc.ObsSetField(obsKey=key, xf_Obs=14, strValue="9") is None
    assert type(svc.ObsGetAllFields(key)) is obs.ObType9 and not key.errors
    assert svc.ObsSetField(key, 2, "1") is None  # part of the key
    assert svc.ObsGetField(key, 99) == ""        # passed through unchanged
    assert [e.error_value for e in key.errors] == [1, 1]
    assert "part of the key" in key.errors[0].message and "field number 99" in key.errors[1].message


def test_cards_round_trip(svc):
    card = b3(svc, typ="M", pos=(1.0, 2.0, 3.0))
    assert card.startswith("B3 U") and card == card.strip() and len(card) == 347
    key = svc.ObsAddFrB3Card(card)
    assert svc.ObsGetB3Card(key) == card
    tty = svc.ObsGetTTYCard(key)
    assert tty == svc.ObsFieldsToTTYCard(*list(fields(typ="M", pos=(1.0, 2.0, 3.0)).values())[:12],
                                          pos=Vector3(1.0, 2.0, 3.0))
    assert tty[0].startswith("T1") and tty[1].startswith("T2")
    assert svc.ObsGetTTYCard(add(svc, sat=7, typ="4"))[1] == ""  # no position: line 2 blank
    parsed = svc.ObsB3Parse(card)
    assert parsed[:17] == (0, "U", 12345, 211, 25934.5, 12.5, -45.25, 1000.0, -1.5, 0.125, -0.25,
                           1e-3, "M", 4, 2, 77, 9)
    assert (parsed[17].x, parsed[17].y, parsed[17].z) == (1.0, 2.0, 3.0)
    assert svc.ObsFieldsToObsKey(12345, 211, 25934.5) == key.key
    assert svc.ObsFieldsToObsKey(satNum=-1, senNum=0, obsTimeDs50UTC=1.0) == -1  # nothing recorded


def test_unparsable_card_gives_zeroed_outputs(svc):
    parsed = svc.ObsB3Parse("junk")
    assert parsed[:17] == (-1, "\x00", 0, 0) + (0.0,) * 8 + ("\x00", 0, 0, 0, 0)
    assert type(parsed[17]) is Vector3


# ---- failures recorded on the key --------------------------------------------------------

@pytest.mark.parametrize("call, result", [
    (lambda s, k: s.ObsRemove(k), None),
    (lambda s, k: s.ObsGetField(k, 2), ""),
    (lambda s, k: s.ObsSetField(k, 5, "1"), None),
    (lambda s, k: s.ObsGetB3Card(k), ""),
    (lambda s, k: s.ObsGetTTYCard(k), ("", "")),
])
def test_unknown_key_is_recorded(svc, call, result):
    key = ObsKey()
    assert call(svc, key) == result
    assert key.has_errors and [e.error_value for e in key.errors] == [1]
    assert key.errors[0].message == "Obs: no observation loaded under key -1"


def test_get_all_fields_of_an_unknown_key(svc):
    key = ObsKey()
    with pytest.raises(Exception, match=r"^VORN: Observation Type: 0 is not supported$"):
        svc.ObsGetAllFields(key)
    assert [e.error_value for e in key.errors] == [1]  # recorded before the factory refused


def test_unsupported_type_read_back(svc):
    key = add(svc, typ="O")
    with pytest.raises(Exception, match=r"^VORN: Observation Type: 79 is not supported$"):
        svc.ObsGetAllFields(key)
    assert not key.errors


def test_update_of_an_unloaded_record_is_recorded_on_its_key(svc):
    rec = type4()
    assert svc.ObsUpdateFrFields(rec) is None
    assert [e.error_value for e in rec.sighting_tag.errors] == [1]


def test_rejected_additions(svc):
    first, second = svc.ObsAddFrB3Card("junk"), svc.ObsAddFrB3Card("junk")
    assert first is not second
    assert (first.key, first.is_loaded, [e.error_value for e in first.errors]) == (-1, False, [-1])
    assert first.errors[0].message == "Obs: not a B3 card"
    rec = type4(t=0.0)
    key = svc.ObsAddFrFields(rec)
    assert key is rec.sighting_tag and key.key == -1 and "time out of range" in key.errors[0].message


def _cleared():
    rec = type4()
    tp_clear(rec)
    return rec


def _with(**attrs):
    rec = type4()
    for name, value in attrs.items():
        setattr(rec, name, value)
    return rec


@pytest.mark.parametrize("make, error, message", [
    (lambda: _with(security_classification=""), ValueError,
     "only single character unicode strings can be converted to Py_UCS4, got length 0"),
    (lambda: _with(obs_type="44"), ValueError,
     "only single character unicode strings can be converted to Py_UCS4, got length 2"),
    (lambda: _with(obs_type=None), TypeError, "ord() expected string of length 1, but NoneType found"),
    (lambda: obs.ObType8(85, 1, 2, 25000.5, 3, 0, 0, 0, 10.0, 20.0, None), TypeError,
     "base_ob.pos must be vexlib.vector3.Vector3, not NoneType"),
    (_cleared, TypeError, None),
])
@pytest.mark.parametrize("method", ["ObsAddFrFields", "ObsUpdateFrFields"])
def test_incomplete_records_are_refused_before_the_call(svc, method, make, error, message):
    rec = make()
    svc.ObsGetCount()
    with pytest.raises(error) as e:
        getattr(svc, method)(rec)
    if message:
        assert str(e.value) == message
    assert last_call("Obs")[0] == "ObsGetCount" and svc.ObsGetCount() == 0


def test_character_codes_of_records_keep_their_low_byte(svc):
    rec = _with(security_classification="\u0100")
    svc.ObsAddFrFields(rec)
    assert last_call("Obs")[1][0] == ("c", b"\x00")


def test_characters_above_127_coming_back(svc):
    key = svc.ObsAddFrFields(_with(security_classification="\x80"))
    for call in (lambda: svc.ObsGetField(key, 1), lambda: svc.ObsGetB3Card(key),
                 lambda: svc.ObsGetTTYCard(key)):
        with pytest.raises(UnicodeDecodeError):
            call()
    with pytest.raises(ValueError):  # the char is negative as signed
        svc.ObsGetAllFields(key)
    assert not key.errors


# ---- arguments ---------------------------------------------------------------------

@pytest.mark.parametrize("call, error, message", [
    (lambda s: s.ObsSaveFile("f", 0), TypeError,
     "ObsSaveFile() takes exactly 3 positional arguments (2 given)"),
    (lambda s: s.ObsSetField(ObsKey(), 1, "U", value="U"), TypeError,
     "ObsSetField() got an unexpected keyword argument 'value'"),
    (lambda s: s.ObsGetLoadedGID(5, 9, gid=5), TypeError,
     "ObsGetLoadedGID() got multiple values for keyword argument 'gid'"),
    (lambda s: s.ObsLoadCard(5), TypeError,
     "Argument 'card' has incorrect type (expected str, got int)"),
    (lambda s: s.ObsRemove("k"), TypeError,
     "Argument 'obsKey' has incorrect type (expected vorn.data.keys.sighting_tag.ObsKey, got str)"),
    (lambda s: s.ObsAddFrFields(None), TypeError,
     "Argument 'base_ob' has incorrect type (expected vorn.data.obs.BaseOb, got NoneType)"),
    (lambda s: s.ObsRemove(None), AttributeError, "'NoneType' object has no attribute 'key'"),
    # the value is encoded before the key is read
    (lambda s: s.ObsSetField(None, 1, "\xe9"), UnicodeEncodeError, None),
    (lambda s: s.ObsGetAllFields(None), AttributeError, "'NoneType' object has no attribute 'key'"),
    (lambda s: s.ObsFieldsToB3Card(**dict(fields(), secClass=128)), OverflowError,
     "value too large to convert to char"),
    (lambda s: s.ObsFieldsToTTYCard(*list(fields().values())[:12], pos=None), TypeError,
     "Argument 'pos' has incorrect type (expected vexlib.vector3.Vector3, got NoneType)"),
    (lambda s: s.ObsFieldsToB3Card(**dict(fields(), obsType="U")), TypeError, "an integer is required"),
    (lambda s: s.ObsRemove(obsKey=ObsKey()), TypeError, None),
    (lambda s: s.ObsAddFrB3Card("\xe9"), UnicodeEncodeError, None),
    (lambda s: s.ObsB3Parse(None), TypeError, None),
])
def test_argument_errors(svc, call, error, message):
    with pytest.raises(error) as e:
        call(svc)
    if message:
        assert str(e.value) == message


def test_text_that_cannot_be_encoded_fails_the_status_methods(svc):
    svc.ObsGetCount()
    for method, args in [("ObsLoadFile", (None,)), ("ObsLoadCard", ("\xe9",)),
                         ("ObsSaveFileGID", ("\xe9", 1, 0, 0))]:
        with unraisable() as seen:
            assert getattr(svc, method)(*args) == -1  # a failure is never a success
        assert [u.object for u in seen] == [QUAL + method]
    assert last_call("Obs")[0] == "ObsGetCount"


def test_char_codes_at_the_limits(svc):
    assert svc.ObsFieldsToB3Card(**dict(fields(), secClass=127)).startswith("B3 \x7f")
    # -128 reaches the library as the byte 0x80, which it writes back: not UTF-8
    with pytest.raises(UnicodeDecodeError):
        svc.ObsFieldsToB3Card(**dict(fields(), secClass=-128))
    assert last_call("Obs")[1][0] == ("c", b"\x80")


# ---- the binding not loaded ----------------------------------------------------------

def test_every_slot_reaches_its_export(svc, tmp_path):
    key = add(svc)
    rec = type4(sat=1)
    f, g = str(tmp_path / "f"), tmp_path / "g"
    g.write_text(b3(svc, sat=77) + "\n")
    text = lambda n: [OBJ] * n
    pos = Vector3()
    loose = [ctypes.c_char] + [I32] * 2 + [ctypes.c_double] * 8 + [ctypes.c_char]
    values = [85, 1, 2] + [25000.5] * 8 + [52]
    cases = {
        "ObsInit": (I32, [I64], [DllMainService().apptr]), "ObsGetInfo": (OBJ, [], []),
        "ObsSetTTYYear": (OBJ, [I32], [19]), "ObsLoadFile": (I32, text(1), [f]),
        "ObsSaveFile": (I32, [OBJ, I32, I32], [f, 1, 0]), "ObsRemove": (OBJ, [OBJ], [ObsKey()]),
        "ObsGetCount": (I32, [], []), "ObsGetLoaded": (OBJ, [I32], [9]),
        "ObsLoadCard": (I32, text(1), ["x"]), "ObsAddFrB3Card": (OBJ, text(1), ["x"]),
        "ObsAddFrFields": (OBJ, [OBJ], [rec]), "ObsGetAllFields": (OBJ, [OBJ], [key]),
        "ObsUpdateFrFields": (OBJ, [OBJ], [rec]), "ObsGetField": (OBJ, [OBJ, I32], [key, 2]),
        "ObsSetField": (OBJ, [OBJ, I32, OBJ], [key, 5, "1"]), "ObsGetB3Card": (OBJ, [OBJ], [key]),
        "ObsGetTTYCard": (OBJ, [OBJ], [key]),
        "ObsFieldsToB3Card": (OBJ, loose + [I32] * 4 + [OBJ], values + [3, 0, 0, 0, pos]),
        "ObsFieldsToTTYCard": (OBJ, loose + [OBJ], values + [pos]),
        "ObsFieldsToObsKey": (I64, [I32, I32, ctypes.c_double], [1, 2, 3.0]),
        "ObsB3Parse": (OBJ, text(1), ["x"]), "ObsLoadFileGID": (I32, [OBJ, I32], [str(g), 3]),
        "ObsSaveFileGID": (I32, [OBJ, I32, I32, I32], [f, 3, 1, 0]),
        "ObsGetCountGID": (I32, [I32], [3]), "ObsGetLoadedGID": (OBJ, [I32, I32], [3, 9]),
        "ObsRemoveGID": (I32, [I32], [3]), "ObsTypeCToI": (I32, [OBJ], ["M"]),
        "ObsTypeIToC": (OBJ, [I32], [18]), "ObsRemoveAll": (I32, [], []),
    }
    for name, (res, argtypes, args) in cases.items():
        args = [bytes([a]) if t is ctypes.c_char else a for a, t in zip(args, argtypes)]
        call_slot(svc, name, res, *args, argtypes=argtypes)
        assert last_call("Obs")[0] == name


# ---- pickling -----------------------------------------------------------------------------

def test_module_namespace():
    from vorn.services.env_const_service import EnvConstService
    from vorn.services.orbit_math_service import AstroFuncService
    from vorn.services.station_service import SensorService
    from vorn.services.time_func_service import TimeFuncService
    assert module.__test__ == {} and module.DllMainService is DllMainService
    assert (module.TimeFuncService, module.EnvConstService, module.SensorService,
            module.AstroFuncService) == (TimeFuncService, EnvConstService, SensorService, AstroFuncService)
    assert len(support.slots(_ObsService)) == 3 + len(support.exports("Obs"))


CAPSULE = """
import ctypes, sys
import vorn.data.obs as records
capi = records.__pyx_capi__
if sys.argv[1] == "missing":
    del capi["CreateObservationFromFields"]
else:
    new = ctypes.pythonapi.PyCapsule_New
    new.restype, new.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    capi["CreateObservationFromFields"] = new(1, b"BaseOb *(void)", None)
try:
    import vorn.services._sighting_service
except Exception as e:
    print(type(e).__name__, e)
"""


@pytest.mark.parametrize("case, expected", [
    ("missing", "ImportError vorn.data.obs does not export expected C function "
                "CreateObservationFromFields"),
    ("signature", "TypeError C function vorn.data.obs.CreateObservationFromFields has wrong "
                  "signature (expected BaseOb *(ObsKey *, char,"),
])
def test_entry_point_import_is_checked(case, expected):
    out = subprocess.run([sys.executable, "-c", CAPSULE, case], capture_output=True, text=True,
                         check=True).stdout
    assert out.startswith(expected) and (case == "missing" or out.rstrip().endswith("got BaseOb *(void))"))


