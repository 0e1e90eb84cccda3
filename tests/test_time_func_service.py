"""The time-function service against its stand-in: every slot reaches its
export with its arguments in order, the result shapes, the calling forms,
TimeConvFrTo's report and the text rules. The frame it stands on is tested
in test_service_frame.py."""
import ctypes
import math

import pytest

from support import ADDRESS as P, check_calls, last_call, slot, unraisable
from vorn.services._clock_service import _TimeFuncService
from vorn.services.env_const_service import EnvConstService
from vorn.services.time_func_service import TimeFuncService

QUAL = "vorn.services._clock_service._TimeFuncService."
I32, I64, F64, OBJ = ctypes.c_int32, ctypes.c_int64, ctypes.c_double, ctypes.py_object


@pytest.fixture
def tf(registry):
    return TimeFuncService()


def call_slot(obj, name, restype, *args, skip=0):
    argtypes = [I32 if type(a) is int else F64 if type(a) is float else OBJ for a in args]
    return slot(_TimeFuncService, name, restype, *argtypes, ctypes.c_int)(obj, *args, skip)


# ---- every method reaches its export ---------------------------------------------

# (method, arguments, keyword arguments, what the export receives)
CALLS = [
    ("TimeFuncInit", (-(2**40) - 3,), {}, [("q", -(2**40) - 3)]),
    ("TimeFuncGetInfo", (), {}, [("q", P)]),
    ("TConLoadFile", ("nowhere",), {}, [("q", P)]),
    ("TimeFuncLoadFile", ("nowhere",), {}, [("q", P)]),
    ("IsTConFileLoaded", (), {}, []),
    ("TConSaveFile", (), {"saveForm": 7, "saveMode": -2, "tConFile": "f"},
     [("q", P), ("i", -2), ("i", 7)]),
    ("TConAddARec", (1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5), {},
     [("d", 1.5), ("d", 2.5), ("d", 3.5), ("d", 4.5), ("d", 5.5), ("d", 6.5), ("d", 7.5)]),
    ("TConAddOne", (1.5, 3.5), {"polarY": 7.5, "polarX": 6.5, "ut1Rate": 5.5, "ut1MinusUTC": 4.5},
     [("d", 1.5), ("d", 3.5), ("d", 4.5), ("d", 5.5), ("d", 6.5), ("d", 7.5)]),
    ("UTCToTConRec", (18263.25,), {}, [("d", 18263.25)] + [("q", P)] * 5),
    ("TConRemoveAll", (), {}, []),
    ("UTCToDTG20", (18263.25,), {}, [("d", 18263.25), ("q", P)]),
    ("UTCToDTG19", (18263.25,), {}, [("d", 18263.25), ("q", P)]),
    ("UTCToDTG17", (18263.25,), {}, [("d", 18263.25), ("q", P)]),
    ("UTCToDTG15", (18263.25,), {}, [("d", 18263.25), ("q", P)]),
    ("DTGToUTC", ("2000/001",), {}, [("q", P)]),
    ("UTCToTAI", (18263.25,), {}, [("d", 18263.25)]),
    ("UTCToUT1", (18263,), {}, [("d", 18263.0)]),
    ("UTCToET", (18263.25,), {}, [("d", 18263.25)]),
    ("TAIToUTC", (18263.25,), {}, [("d", 18263.25)]),
    ("TAIToUT1", (18263.25,), {}, [("d", 18263.25)]),
    ("YrDaysToUTC", (), {"dayOfYear": 60.5, "year": 2024}, [("i", 2024), ("d", 60.5)]),
    ("UTCToYrDays", (18263.25,), {}, [("d", 18263.25), ("q", P), ("q", P)]),
    ("TimeComps1ToUTC", (2024, 60.9, 23, 59), {"sss": 59.5},
     [("i", 2024), ("i", 60), ("i", 23), ("i", 59), ("d", 59.5)]),
    ("UTCToTimeComps1", (18263.25,), {}, [("d", 18263.25)] + [("q", P)] * 5),
    ("TimeComps2ToUTC", (2024, 2, 29, 1, 2, 3.25), {},
     [("i", 2024), ("i", 2), ("i", 29), ("i", 1), ("i", 2), ("d", 3.25)]),
    ("UTCToTimeComps2", (18263.25,), {}, [("d", 18263.25)] + [("q", P)] * 6),
    ("ThetaGrnwch", (18263.5, 2**62 + 5), {}, [("d", 18263.5), ("q", 2**62 + 5)]),
    ("ThetaGrnwchFK4", (18263.5,), {}, [("d", 18263.5)]),
    ("ThetaGrnwchFK5", (18263.5,), {}, [("d", 18263.5)]),
    ("Get6P", (), {}, [("q", P)] * 5),
    ("Set6P", (1, 0), {"interval": 2.5, "stopTime": 18264.0, "startTime": -60.0},
     [("i", 1), ("i", 0), ("d", -60.0), ("d", 18264.0), ("d", 2.5)]),
    ("Get6PCardLine", (), {}, [("q", P)]),
]


def test_every_method_calls_its_export_with_its_arguments_in_order(tf):
    assert [c[0] for c in CALLS] == [m for m in _TimeFuncService.__dict__
                                     if not m.startswith("_") and m != "TimeConvFrTo"][2:]
    check_calls(tf, "TimeFunc", CALLS)


def test_slots_are_in_table_order(tf):
    # The table reaches the same export as the method of that name.
    assert call_slot(tf, "UTCToTAI", ctypes.c_double, 18263.5) == tf.UTCToTAI(18263.5)
    assert last_call("TimeFunc")[0] == "UTCToTAI"
    assert call_slot(tf, "UTCToDTG20", OBJ, 18263.5) == "2000/001 1200 00.000"
    assert call_slot(tf, "UTCToTimeComps2", OBJ, 18263.5) == (2000, 1, 1, 12, 0, 0.0)
    assert call_slot(tf, "Get6PCardLine", OBJ)[:3] == "6P "
    assert last_call("TimeFunc")[0] == "Get6PCardLine"


# ---- results -----------------------------------------------------------------------

def test_conversions_and_result_shapes(tf):
    assert tf.TimeComps2ToUTC(2000, 1, 1, 12, 0, 0.0) == 18263.5
    assert tf.UTCToTimeComps2(18263.5) == (2000, 1, 1, 12, 0, 0.0)
    assert tf.UTCToTimeComps1(18322.75) == (2000, 60, 18, 0, 0.0)
    assert tf.TimeComps1ToUTC(2000, 60, 18, 0, 0.0) == 18322.75
    assert tf.UTCToYrDays(18322.75) == (2000, 60.75)
    assert tf.YrDaysToUTC(0, 60.75) == tf.YrDaysToUTC(2000, 60.75) == 18322.75
    assert [type(v) for v in tf.UTCToTimeComps2(18263.5)] == [int] * 5 + [float]

    dtgs = [tf.UTCToDTG20(18322.75), tf.UTCToDTG19(18322.75), tf.UTCToDTG17(18322.75),
            tf.UTCToDTG15(18322.75)]
    assert dtgs == ["2000/060 1800 00.000", "2000Feb29180000.000", "2000/060.75000000",
                    "00060180000.000"]
    assert [tf.DTGToUTC(d) for d in dtgs] == [18322.75] * 4
    assert tf.DTGToUTC("00/060") == 18322.0  # a short text, padded to the field

    assert tf.UTCToTConRec(18263.0) == (0.0,) * 5
    assert tf.TConAddOne(18263.0, 32.0, 0.25, 1.5, 0.1, 0.2) == 0
    assert tf.TConAddARec(18263.5, 18263.4, 33.0, 0.5, 0.0, 0.3, 0.4) == 0
    assert tf.UTCToTConRec(18263.25) == (32.0, 0.25, 1.5, 0.1, 0.2)
    assert tf.UTCToTAI(18264.0) == 18264.0 + 33 / 86400
    assert tf.UTCToET(18264.0) == pytest.approx(18264.0 + (33 + 32.184) / 86400, abs=1e-11)
    assert tf.TAIToUTC(tf.UTCToTAI(18264.0)) == pytest.approx(18264.0, abs=1e-11)
    assert tf.UTCToUT1(18264.0) == pytest.approx(18264.0 + 0.5 / 86400, abs=1e-11)
    assert tf.TConRemoveAll() == 0 and tf.UTCToTAI(18264.0) == 18264.0


def test_greenwich_angle(tf):
    assert math.degrees(tf.ThetaGrnwchFK5(18263.5)) == pytest.approx(280.46061837, abs=1e-8)
    env = EnvConstService()
    env.EnvSetFkIdx(4)
    assert tf.ThetaGrnwch(18263.5, env.EnvGetFkPtr()) == tf.ThetaGrnwchFK4(18263.5)
    env.EnvSetFkIdx(5)
    assert tf.ThetaGrnwch(18263.5, env.EnvGetFkPtr()) == tf.ThetaGrnwchFK5(18263.5)
    with pytest.raises(OverflowError):
        tf.ThetaGrnwch(18263.5, 2**63)


def test_text_results_are_whole_buffers(tf, tmp_path):
    info = tf.TimeFuncGetInfo()
    assert len(info) == 128 and info.startswith("Vorn stand-in TimeFunc") and info.endswith(" ")
    assert tf.Set6P(1, 0, -60.0, 18264.0, 2.5) is None
    assert tf.Get6P() == (1, 0, -60.0, 18264.0, 2.5)
    card = tf.Get6PCardLine()
    assert len(card) == 512 and card.startswith("6P ") and card.endswith(" ")

    path = tmp_path / "tcon.txt"
    path.write_text(card.rstrip() + "\nTCON 18263 0 32 0 0 0 0\n")
    tf.Set6P(0, 0, 0.0, 0.0, 0.0)
    assert tf.IsTConFileLoaded() == 0
    assert tf.TimeFuncLoadFile(str(path)) == 0
    assert tf.IsTConFileLoaded() == 1 and tf.Get6P() == (1, 0, -60.0, 18264.0, 2.5)
    assert tf.TConSaveFile(str(path), 0, 0) == 0
    assert tf.TConRemoveAll() == 0 and tf.TConLoadFile(str(path)) == 0
    assert tf.UTCToTConRec(18264.0)[0] == 32.0
    assert tf.TConLoadFile(str(tmp_path / "missing")) != 0


# ---- calling forms and argument errors ------------------------------------------------

@pytest.mark.parametrize("call, error, message", [
    (lambda s: s.UTCToTAI(ds50UTC=1.0), TypeError, None),
    (lambda s: s.TConLoadFile(tconFile="f"), TypeError, None),
    (lambda s: s.DTGToUTC(dtg="2000/001"), TypeError, None),
    (lambda s: s.TConAddOne(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0), TypeError,
     "TConAddOne() takes exactly 6 positional arguments (7 given)"),
    (lambda s: s.TConAddOne(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, leapDs50UTC=7.0), TypeError,
     "TConAddOne() got an unexpected keyword argument 'leapDs50UTC'"),
    (lambda s: s.TConAddARec(1.0, 2.0, 3.0, 4.0, 5.0, 6.0), TypeError,
     "TConAddARec() takes exactly 7 positional arguments (6 given)"),
    (lambda s: s.TConLoadFile(5), TypeError,
     "Argument 'tconFile' has incorrect type (expected str, got int)"),
    (lambda s: s.TConSaveFile(5, 0, 0), TypeError,
     "Argument 'tConFile' has incorrect type (expected str, got int)"),
    (lambda s: s.DTGToUTC(b"2000/001"), TypeError,
     "Argument 'dtg' has incorrect type (expected str, got bytes)"),
    (lambda s: s.YrDaysToUTC("2000", 1.0), TypeError, "an integer is required"),
    (lambda s: s.TimeComps2ToUTC(2000, 1, 1, 0, 2**31, 0.0), OverflowError, None),
    (lambda s: s.TimeConvFrTo(1, [1.0]), TypeError, None),
    (lambda s: s.UTCToTAI("1.0"), TypeError, None),
    (lambda s: s.Get6P(1), TypeError, None),
])
def test_argument_errors(tf, call, error, message):
    with pytest.raises(error) as e:
        call(tf)
    if message:
        assert str(e.value) == message


@pytest.mark.parametrize("method, args, result", [
    ("TConLoadFile", (None,), -1), ("TimeFuncLoadFile", ("caf\xe9",), -1),
    ("TConSaveFile", (None, 0, 0), -1), ("DTGToUTC", (None,), 0.0),
    ("DTGToUTC", ("2000/\u0660\u0660\u0661",), 0.0),
])
def test_text_that_cannot_be_encoded_is_reported_and_not_passed(tf, method, args, result):
    tf.IsTConFileLoaded()
    with unraisable() as seen:
        assert getattr(tf, method)(*args) == result
    assert [u.object for u in seen] == [QUAL + method]
    assert last_call("TimeFunc")[0] == "IsTConFileLoaded"


def test_time_conv_fr_to_is_reserved(tf, capsys):
    tf.IsTConFileLoaded()
    with unraisable() as seen:
        assert tf.TimeConvFrTo(3, 18263.5) == 0.0
        assert tf.TimeConvFrTo(funcIdx=1, frArr=2) == 0.0
        assert call_slot(tf, "TimeConvFrTo", ctypes.c_double, 1, 2.0) == 0.0
    assert [(u.object, u.exc_type) for u in seen] == [(QUAL + "TimeConvFrTo",
                                                       NotImplementedError)] * 3
    assert "NotImplementedError" in capsys.readouterr().err
    assert last_call("TimeFunc")[0] == "IsTConFileLoaded"
