"""The TimeFunc stand-in's arithmetic against published values and pyerfa:
calendar, date-time groups, time scales with timing constants, the Greenwich
angle, files and the 6P settings."""
import _ctypes
import contextlib
import ctypes
import datetime
import math
import os
import pathlib
import random
import re
import signal
import socket
import sys

import erfa
import pytest

import support

JD_DS50 = 2433281.5  # Julian date of 1950 January 0.0
LAST_ERR = ctypes.create_string_buffer(129)


@pytest.fixture
def tf():
    """The stand-in, freshly loaded (fresh state) and typed from its table."""
    path = support.standin_path("TimeFunc")
    with open("/proc/self/maps") as maps:
        assert path not in maps.read(), "TimeFunc.dll is still loaded"
    lib = ctypes.CDLL(path)
    for name, restype, argtypes in support.exports("TimeFunc"):
        getattr(lib, name).restype = restype
        getattr(lib, name).argtypes = argtypes
    yield lib
    _ctypes.dlclose(lib._handle)


def last_error():
    with support.standin_open("DllMain") as lib:
        lib.GetLastErrMsg(LAST_ERR)
        return LAST_ERR.value.decode().rstrip()


def clear_error():
    with support.standin_open("DllMain") as lib:
        lib.Standin_SetLastErrMsg(b"")


WIDTH = {"UTCToDTG20": 20, "UTCToDTG19": 19, "UTCToDTG17": 17, "UTCToDTG15": 15}


def dtg(tf, form, t):
    n = WIDTH[form]
    buf = ctypes.create_string_buffer(b"\xff" * (n + 4), n + 4)
    getattr(tf, form)(t, buf)
    assert buf.raw[n:] == b"\xff" * 4, "wrote past the field"
    return buf.raw[:n].decode()


def outputs(tf, name, t, kinds):
    cells = [(ctypes.c_int32 if k == "i" else ctypes.c_double)() for k in kinds]
    getattr(tf, name)(t, *(ctypes.addressof(c) for c in cells))
    return tuple(c.value for c in cells)


def erfa_ds50(y, mo, d, h=0, mi=0, s=0.0):
    jd1, jd2 = erfa.dtf2d("TAI", y, mo, d, h, mi, s)  # days of 86400 s, as ours
    return (jd1 - JD_DS50) + jd2


# ---- calendar -------------------------------------------------------------------

@pytest.mark.parametrize("comps, ds50", [
    ((1950, 1, 1, 0, 0, 0.0), 1.0),
    ((1969, 12, 31, 0, 0, 0.0), 7305.0),
    ((1970, 1, 1, 0, 0, 0.0), 7306.0),
    ((2000, 1, 1, 12, 0, 0.0), 18263.5),
    ((1949, 12, 31, 12, 0, 0.0), 0.5),
    ((2000, 2, 29, 6, 0, 0.0), 18322.25),
    ((2100, 3, 1, 0, 0, 0.0), erfa_ds50(2100, 3, 1)),
    ((100, 1, 1, 0, 0, 0.0), erfa_ds50(100, 1, 1)),
    ((9999, 12, 31, 12, 0, 0.0), erfa_ds50(9999, 12, 31, 12)),
])
def test_anchors(tf, comps, ds50):
    y, mo, d, h, mi, s = comps
    assert tf.TimeComps2ToUTC(y, mo, d, h, mi, s) == ds50
    assert outputs(tf, "UTCToTimeComps2", ds50, "iiiiid") == comps
    doy = ds50 - tf.YrDaysToUTC(y, 1.0) + 1
    assert outputs(tf, "UTCToYrDays", ds50, "id") == (y, doy)
    assert tf.YrDaysToUTC(y, doy) == ds50
    assert outputs(tf, "UTCToTimeComps1", ds50, "iiiid") == (y, int(doy), h, mi, s)
    assert tf.TimeComps1ToUTC(y, int(doy), h, mi, s) == ds50


def test_calendar_agrees_with_erfa(tf):
    rng = random.Random(1950)
    for _ in range(300):
        y, mo = rng.randint(1900, 2199), rng.randint(1, 12)
        d = rng.randint(1, 28 if mo == 2 else 30)
        h, mi, s = rng.randint(0, 23), rng.randint(0, 59), round(rng.uniform(0, 59.999), 6)
        t = tf.TimeComps2ToUTC(y, mo, d, h, mi, s)
        assert t == pytest.approx(erfa_ds50(y, mo, d, h, mi, s), abs=1e-11)
        got = outputs(tf, "UTCToTimeComps2", t, "iiiiid")
        assert got[:5] == (y, mo, d, h, mi) and got[5] == pytest.approx(s, abs=2e-6)


@pytest.mark.parametrize("year, full", [(0, 2000), (49, 2049), (50, 1950), (99, 1999)])
def test_two_digit_years(tf, year, full):
    assert tf.YrDaysToUTC(year, 1.0) == tf.YrDaysToUTC(full, 1.0)
    assert tf.TimeComps2ToUTC(year, 3, 1, 0, 0, 0.0) == tf.TimeComps2ToUTC(full, 3, 1, 0, 0, 0.0)


@pytest.mark.parametrize("call, args", [
    ("YrDaysToUTC", (-1, 1.0)), ("YrDaysToUTC", (10000, 1.0)),
    ("TimeComps1ToUTC", (-(2**31), 1, 0, 0, 0.0)),
    ("TimeComps2ToUTC", (2000, 13, 1, 0, 0, 0.0)), ("TimeComps2ToUTC", (2000, 0, 1, 0, 0, 0.0)),
])
def test_components_out_of_range(tf, call, args):
    clear_error()
    assert getattr(tf, call)(*args) == 0.0
    assert "out of range" in last_error()


@pytest.mark.parametrize("t", [math.nan, math.inf, -1e300, 1e300, -711860.0, 2.95e6])
def test_times_out_of_range(tf, t):
    for form, n in WIDTH.items():
        clear_error()
        assert dtg(tf, form, t) == " " * n
        assert "out of range" in last_error()
    assert outputs(tf, "UTCToTimeComps2", t, "iiiiid") == (0, 0, 0, 0, 0, 0.0)
    assert outputs(tf, "UTCToYrDays", t, "id") == (0, 0.0)


# ---- date-time groups --------------------------------------------------------------

MS = 1 / 86400000


@pytest.mark.parametrize("t, d20, d19, d17, d15", [
    (18263.5, "2000/001 1200 00.000", "2000Jan01120000.000", "2000/001.50000000",
     "00001120000.000"),
    # A leap day, and the day after it.
    (erfa_ds50(2024, 2, 29, 12, 34, 56.789), "2024/060 1234 56.789", "2024Feb29123456.789",
     "2024/060.52426839", "24060123456.789"),
    (erfa_ds50(2024, 3, 1), "2024/061 0000 00.000", "2024Mar01000000.000", "2024/061.00000000",
     "24061000000.000"),
    # The last millisecond of a leap year and of a common one.
    (erfa_ds50(2016, 12, 31, 23, 59, 59.999), "2016/366 2359 59.999", "2016Dec31235959.999",
     "2016/366.99999999", "16366235959.999"),
    (erfa_ds50(2015, 12, 31, 23, 59, 59.999), "2015/365 2359 59.999", "2015Dec31235959.999",
     "2015/365.99999999", "15365235959.999"),
    # Half a millisecond before the new year rounds into it: every field carries.
    (erfa_ds50(1999, 12, 31, 23, 59, 59.9996), "2000/001 0000 00.000", "2000Jan01000000.000",
     "2000/001.00000000", "00001000000.000"),
    (erfa_ds50(1999, 12, 31, 23, 59, 59.9994), "1999/365 2359 59.999", "1999Dec31235959.999",
     "1999/365.99999999", "99365235959.999"),
    (erfa_ds50(1987, 6, 30, 9, 59, 59.9996), "1987/181 1000 00.000", "1987Jun30100000.000",
     "1987/181.41666666", "87181100000.000"),
    # Rounds up into the next year to the millisecond, not to 1e-8 day.
    (erfa_ds50(2003, 12, 31, 23, 59, 59.99955), "2004/001 0000 00.000", "2004Jan01000000.000",
     "2003/365.99999999", "04001000000.000"),
    (0.5, "1949/365 1200 00.000", "1949Dec31120000.000", "1949/365.50000000",
     "49365120000.000"),
])
def test_date_time_groups(tf, t, d20, d19, d17, d15):
    assert [dtg(tf, f, t) for f in WIDTH] == [d20, d19, d17, d15]


def test_date_time_groups_agree_with_erfa(tf):
    rng = random.Random(2049)
    for _ in range(300):
        t = rng.uniform(0.0, 36524.0)
        y, mo, d, (h, mi, s, ms) = erfa.d2dtf("TAI", 3, JD_DS50, t)
        day = datetime.date(y, mo, d)
        clock = f"{h:02d}{mi:02d}{s:02d}.{ms:03d}"
        assert dtg(tf, "UTCToDTG20", t) == day.strftime("%Y/%j ") + clock[:4] + " " + clock[4:]
        assert dtg(tf, "UTCToDTG19", t) == day.strftime("%Y%b%d") + clock
        assert dtg(tf, "UTCToDTG15", t) == day.strftime("%y%j") + clock


@pytest.mark.parametrize("form, tolerance", [
    ("UTCToDTG20", MS / 2), ("UTCToDTG19", MS / 2), ("UTCToDTG15", MS / 2),
    ("UTCToDTG17", 0.5e-8),
])
def test_round_trips(tf, form, tolerance):
    rng = random.Random(form)
    times = [rng.uniform(1.0, 36524.99) for _ in range(200)] + [18263.5, 7305.0, 1.0]
    for t in times:
        text = dtg(tf, form, t)
        back = tf.DTGToUTC(text.encode())
        assert abs(back - t) <= tolerance + 1e-11, text
        assert dtg(tf, form, back) == text


@pytest.mark.parametrize("text, expected", [
    ("2000/001", 18263.0), ("00/001", 18263.0), ("2000/001 12", 18263.5),
    ("2000/001 1230", 18263.5 + 1 / 48), ("2000/001 1200 30", 18263.5 + 30 / 86400),
    ("2000/001 1200 30.5", 18263.5 + 30.5 / 86400), ("2000/001.75", 18263.75),
    ("00/001.25", 18263.25), ("2000Jan01", 18263.0), ("00JAN0112", 18263.5),
    ("2000jan011230", 18263.5 + 1 / 48), ("2000Jan01120030.25", 18263.5 + 30.25 / 86400),
    ("00001", 18263.0), ("00001.5", 18263.5), ("2000001.5", 18263.5), ("000011200", 18263.5),
    ("00001120030", 18263.5 + 30 / 86400), ("2000001120030.500", 18263.5 + 30.5 / 86400),
    ("   2000/001 1200 ", 18263.5), ("49/001", erfa_ds50(2049, 1, 1)),
    ("50/001", 1.0), ("2024/366", erfa_ds50(2024, 12, 31)), ("2024Feb29", erfa_ds50(2024, 2, 29)),
    # At most the 20 characters of the field are read.
    ("2000/001 1200 00.000 and more", 18263.5), ("2000/001 1200 00.0009", 18263.5),
])
def test_dtg_forms_and_subsets(tf, text, expected):
    assert tf.DTGToUTC(text.encode()) == pytest.approx(expected, abs=1e-11)


@pytest.mark.parametrize("text", [
    "", "   ", "2000", "2000/1", "2000/000", "1999/366", "2000/367", "2000/001 2400",
    "2000/001 1260", "2000/001 1200 60.000", "2000/001 1200 00.", "2000/001x", "2000/001 12 00",
    "2000Feb30", "2023Feb29", "2000Foo01", "2000Jan0", "200Jan01", "123456", "00001.",
    "000011200.5", "0000/001", "2000/001.", "20000/001", "Jan2000",
])
def test_dtg_invalid(tf, text):
    clear_error()
    assert tf.DTGToUTC(text.encode()) == 0.0
    assert last_error() == "DTGToUTC: not a valid date-time group"


# ---- time scales and timing constants -----------------------------------------------

def leap_table():
    """(ds50 UTC of the change, TAI - UTC) from 1972 on, from erfa's table."""
    rows, previous = [], None
    for y in range(1972, 2026):
        for mo in (1, 7):
            dat = erfa.dat(y, mo, 1, 0.0)
            if dat != previous:
                rows.append((erfa_ds50(y, mo, 1), float(dat)))
                previous = dat
    return rows


@pytest.fixture
def leaps(tf):
    for ref, dat in leap_table():
        assert tf.TConAddOne(ref, dat, 0.0, 0.0, 0.0, 0.0) == 0
    return tf


def test_leap_seconds(leaps):
    tf = leaps
    second = 1 / 86400
    new_year_2017 = erfa_ds50(2017, 1, 1)
    for t, dat in [(new_year_2017 - second, 36), (new_year_2017, 37),
                   (erfa_ds50(1972, 1, 1) - second, 0), (erfa_ds50(1972, 1, 1), 10),
                   (erfa_ds50(1972, 7, 1) - 0.5 * second, 10), (erfa_ds50(1972, 7, 1), 11)]:
        tai = tf.UTCToTAI(t)
        assert tai == pytest.approx(t + dat * second, abs=1e-11)
        assert tf.TAIToUTC(tai) == pytest.approx(t, abs=1e-11)
        assert outputs(tf, "UTCToTConRec", t, "ddddd")[0] == dat
    # Across the leap second TAI advances two seconds while UTC advances one.
    assert (tf.UTCToTAI(new_year_2017) - tf.UTCToTAI(new_year_2017 - second)) * 86400 == \
        pytest.approx(2.0, abs=1e-5)


def test_time_scales_agree_with_erfa(leaps):
    tf = leaps
    rng = random.Random(1972)
    last_days = {ref - 1 for ref, _ in leap_table()}
    for _ in range(300):
        t = rng.uniform(erfa_ds50(1972, 1, 1), erfa_ds50(2026, 1, 1))
        if math.floor(t) in last_days:
            continue  # erfa stretches that day to 86401 s; ours has 86400
        tai = erfa.utctai(JD_DS50 + math.floor(t), t - math.floor(t))
        tt = erfa.taitt(*tai)
        assert tf.UTCToTAI(t) == pytest.approx((tai[0] - JD_DS50) + tai[1], abs=2e-11)
        assert tf.UTCToET(t) == pytest.approx((tt[0] - JD_DS50) + tt[1], abs=2e-11)
        assert tf.TAIToUTC(tf.UTCToTAI(t)) == pytest.approx(t, abs=2e-11)


def test_records_in_force_and_ut1(tf):
    ref = 25000.0
    assert outputs(tf, "UTCToTConRec", ref, "ddddd") == (0.0,) * 5
    assert tf.UTCToTAI(ref) == ref and tf.UTCToUT1(ref) == ref  # no record: no offsets
    assert tf.TConAddARec(ref, ref - 0.5, 37.0, -0.25, 2.0, 0.1, 0.3) == 0
    assert tf.TConAddOne(ref + 10, 38.0, 0.5, 0.0, 0.2, 0.4) == 0
    assert outputs(tf, "UTCToTConRec", ref - 1e-6, "ddddd") == (0.0,) * 5
    assert outputs(tf, "UTCToTConRec", ref, "ddddd") == (37.0, -0.25, 2.0, 0.1, 0.3)
    assert outputs(tf, "UTCToTConRec", ref + 9.9, "ddddd") == (37.0, -0.25, 2.0, 0.1, 0.3)
    assert outputs(tf, "UTCToTConRec", ref + 10, "ddddd") == (38.0, 0.5, 0.0, 0.2, 0.4)

    # UT1 - UTC grows by the rate (ms/day) from the record's time.
    t = ref + 4.0
    assert tf.UTCToUT1(t) == pytest.approx(t + (-0.25 + 0.008) / 86400, abs=1e-12)
    assert tf.TAIToUT1(tf.UTCToTAI(t)) == pytest.approx(tf.UTCToUT1(t), abs=1e-11)
    assert tf.UTCToET(t) == pytest.approx(t + (37 + 32.184) / 86400, abs=1e-11)

    # A record of the same time replaces the earlier one.
    assert tf.TConAddOne(ref, 36.0, 0.0, 0.0, 0.0, 0.0) == 0
    assert outputs(tf, "UTCToTConRec", ref + 1, "ddddd")[0] == 36.0
    assert tf.TConAddOne(math.nan, 1.0, 0.0, 0.0, 0.0, 0.0) != 0
    assert tf.TConRemoveAll() == 0
    assert outputs(tf, "UTCToTConRec", ref + 1, "ddddd") == (0.0,) * 5


def test_save_load_and_remove(leaps, tmp_path):
    tf = leaps
    path = tmp_path / "tcon.txt"
    name = os.fsencode(path)
    assert tf.TConAddARec(27000.125, 27000.0, 38.0, 0.1234567890123, -1.5, 0.25, -0.5) == 0
    before = [outputs(tf, "UTCToTConRec", t, "ddddd") for t, _ in leap_table()] + \
        [outputs(tf, "UTCToTConRec", 27001.0, "ddddd")]
    assert tf.IsTConFileLoaded() == 0
    assert tf.TConSaveFile(name, 0, 0) == 0
    assert tf.TConRemoveAll() == 0
    assert tf.TConLoadFile(name) == 0
    assert tf.IsTConFileLoaded() == 1
    after = [outputs(tf, "UTCToTConRec", t, "ddddd") for t, _ in leap_table()] + \
        [outputs(tf, "UTCToTConRec", 27001.0, "ddddd")]
    assert after == before
    assert tf.TConRemoveAll() == 0 and tf.IsTConFileLoaded() == 0

    # Appending adds the records in memory to the file.
    assert tf.TConAddOne(30000.0, 40.0, 0.0, 0.0, 0.0, 0.0) == 0
    assert tf.TConSaveFile(name, 1, 0) == 0
    text = path.read_text()
    assert text.count("TCON") == len(leap_table()) + 2
    for mode, form in [(0, 1), (2, 0), (-1, 0)]:
        assert tf.TConSaveFile(name, mode, form) != 0
    assert path.read_text() == text


def bad_file(tmp_path, bad):
    """The path of a file that no load may take: `bad` is its content, or
    names a path that is not a readable file of lines."""
    path = tmp_path / "bad.txt"
    if isinstance(bad, bytes):
        path.write_bytes(bad)
    elif bad == "unreadable":
        path.write_text("* nothing to read\n")
        path.chmod(0)
        if os.access(path, os.R_OK):
            pytest.skip("mode 000 does not keep this user (root) from reading")
    elif bad != "missing":
        path = tmp_path if bad == "directory" else pathlib.Path(bad)
    return path


# Paths that no loader may take, whatever its format: not a file of lines (a
# directory, and /proc/self/mem fails its first read), unreadable, endless.
NOT_FILES = ["directory", "unreadable", "/proc/self/mem", "/dev/zero"]


@pytest.mark.parametrize("content", [
    "missing", *NOT_FILES, b"", b"* only a comment\n", b"TCON 1 2 3\n",
    b"TCON 1 2 3 4 5 6 7 8\n", b"TCON nan 0 1 0 0 0 0\n",
    b"TCON 25000 0 37 0 0 0 0\nBOGUS\n", b"6P 0 1.0 0 2.0\n",
    b"TCON 25000 0 37 0 0 0 0 " + b" " * 2000 + b"\n",
    b"TCON 25000 0 37 0 0 0 0\0\n", b"TCON 25000 0 37 0 0 0 0\n* last line\0",
])
def test_load_rejects_bad_files_and_keeps_state(tf, tmp_path, content):
    assert tf.TConAddOne(20000.0, 30.0, 0.0, 0.0, 0.0, 0.0) == 0
    path = bad_file(tmp_path, content)
    for loader in (tf.TConLoadFile, tf.TimeFuncLoadFile):
        clear_error()
        assert loader(os.fsencode(path)) != 0
        assert loader.__name__ in last_error()
    assert outputs(tf, "UTCToTConRec", 25001.0, "ddddd")[0] == 30.0
    assert tf.IsTConFileLoaded() == 0


@contextlib.contextmanager
def never_waiting(seconds=5.0):
    """A call that waits (for a FIFO's writer, say) is cut short by an alarm
    after `seconds`, and fails the test."""
    waited = []
    previous = signal.signal(signal.SIGALRM, lambda *args: waited.append(True))
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert not waited, "the load waited"


LOADERS = [("TimeFunc", "TConLoadFile"), ("TimeFunc", "TimeFuncLoadFile"),
           ("EnvConst", "EnvLoadFile"), ("Obs", "ObsLoadFile"), ("Rotas", "RotasLoadFile")]


@pytest.mark.parametrize("kind", ["fifo", "socket", "/dev/null"])
def test_loaders_refuse_what_is_not_a_regular_file_at_once(kind, tmp_path):
    path = tmp_path / kind
    with contextlib.ExitStack() as stack:
        if kind == "fifo":  # no writer: opening it to read would wait for one
            os.mkfifo(path)
        elif kind == "socket":
            server = stack.enter_context(socket.socket(socket.AF_UNIX))
            server.bind(str(path))
        else:
            path = pathlib.Path(kind)
        for library, loader in LOADERS:
            with support.standin_open(library) as lib:
                clear_error()
                with never_waiting():
                    assert getattr(lib, loader)(os.fsencode(path)) != 0
                # A socket does not even open.
                why = "open (.*/)?{}: No such device or address" if kind == "socket" else \
                    "read (.*/)?{}: not a regular file"
                assert re.fullmatch(rf"\w+: cannot {why.format(path.name)}", last_error())


def test_file_records_in_any_order_the_last_of_a_time_wins(tf, tmp_path):
    # Newest first, one time twice and one already in memory: the table is
    # the same as from adding the records one by one in file order.
    assert tf.TConAddOne(21000.0, 1.0, 0.0, 0.0, 0.0, 0.0) == 0
    rows = [(23000.0, 4.0), (21000.0, 2.0), (22000.0, 3.0), (21000.0, 5.0), (20000.0, 6.0)]
    path = tmp_path / "tcon.txt"
    path.write_text("".join(f"TCON {t} 0 {v} 0 0 0 0\n" for t, v in rows))
    assert tf.TConLoadFile(os.fsencode(path)) == 0
    in_force = [outputs(tf, "UTCToTConRec", t, "ddddd")[0] for t in (19999.0, 20000.5,
                                                                     21000.0, 22500.0, 23000.0)]
    assert in_force == [0.0, 6.0, 5.0, 3.0, 4.0]


# ---- 6P ------------------------------------------------------------------------------

def card(tf):
    buf = ctypes.create_string_buffer(b"\xff" * 514, 514)
    tf.Get6PCardLine(buf)
    assert buf.raw[512:] == b"\xff\xff"
    return buf.raw[:512].decode()


def test_6p_settings_card_and_file(tf, tmp_path):
    assert outputs6p(tf) == (0, 0, 0.0, 0.0, 0.0)
    tf.Set6P(1, 0, -1440.0, 18263.75, 2.5)
    assert outputs6p(tf) == (1, 0, -1440.0, 18263.75, 2.5)
    line = card(tf)
    assert line.startswith("6P ") and len(line.rstrip()) <= 80
    assert set(line[len(line.rstrip()):]) == {" "}

    # The card line read back as a file sets the same values; TConLoadFile
    # passes over it.
    path = tmp_path / "settings.txt"
    path.write_text("* prediction\n" + line.rstrip() + "\nTCON 25000 0 37 0 0 0 0\n")
    tf.Set6P(0, 0, 0.0, 0.0, 0.0)
    assert tf.TConLoadFile(os.fsencode(path)) == 0
    assert outputs6p(tf) == (0, 0, 0.0, 0.0, 0.0)
    assert tf.TimeFuncLoadFile(os.fsencode(path)) == 0
    assert outputs6p(tf) == (1, 0, -1440.0, 18263.75, 2.5)
    assert outputs(tf, "UTCToTConRec", 25001.0, "ddddd")[0] == 37.0


@pytest.mark.parametrize("settings", [
    (1, 0, 1e200, -1e200, 1e100),  # a card of some 450 characters
    (-2**31, 2**31 - 1, -sys.float_info.max, sys.float_info.max, sys.float_info.max),
])
def test_6p_card_of_extreme_settings_reads_back(tf, tmp_path, settings):
    tf.Set6P(*settings)
    path = tmp_path / "settings.txt"
    path.write_text(card(tf).rstrip() + "\n")
    tf.Set6P(0, 0, 0.0, 0.0, 0.0)
    assert tf.TimeFuncLoadFile(os.fsencode(path)) == 0
    assert outputs6p(tf) == settings


def outputs6p(tf):
    cells = [ctypes.c_int32(), ctypes.c_int32(), ctypes.c_double(), ctypes.c_double(),
             ctypes.c_double()]
    tf.Get6P(*(ctypes.addressof(c) for c in cells))
    return tuple(c.value for c in cells)


# ---- Greenwich angle ---------------------------------------------------------------------

def fk_handles():
    """EnvConst's FK handles of FK4 and FK5, as its EnvGetFkPtr gives them."""
    with support.standin_open("EnvConst") as env:
        env.EnvGetFkPtr.restype = ctypes.c_int64
        env.EnvGetFkIdx.restype = ctypes.c_int32
        before = env.EnvGetFkIdx()
        handles = {}
        for model in (4, 5):
            env.EnvSetFkIdx(model)
            handles[model] = env.EnvGetFkPtr()
        env.EnvSetFkIdx(before)
        return handles


def test_greenwich_angle_published_values(tf):
    # IAU 1982 GMST at J2000.0 UT1: 280.46061837 deg.
    assert math.degrees(tf.ThetaGrnwchFK5(18263.5)) == pytest.approx(280.46061837, abs=1e-8)
    # 1987 April 10, 0h UT1: 13h10m46.3668s.
    t = erfa_ds50(1987, 4, 10)
    assert math.degrees(tf.ThetaGrnwchFK5(t)) * 240 == pytest.approx(
        13 * 3600 + 10 * 60 + 46.3668, abs=2e-4)
    # THGR70 is the angle at 1970 January 0.0: both catalogues give it there.
    with support.standin_open("EnvConst") as env:
        env.EnvGetFkConst.restype = ctypes.c_double
        thgr70 = env.EnvGetFkConst(3)
    assert tf.ThetaGrnwchFK4(7305.0) == tf.ThetaGrnwchFK5(7305.0) == thgr70
    assert math.degrees(thgr70) == pytest.approx(99.24398985, abs=1e-8)


def test_greenwich_angle_agrees_with_erfa(tf):
    rng = random.Random(82)
    for _ in range(200):
        t = rng.uniform(1.0, 36524.0)
        gmst = erfa.gmst82(JD_DS50, t)
        fk5 = tf.ThetaGrnwchFK5(t)
        assert 0.0 <= fk5 < 2 * math.pi
        assert math.remainder(fk5 - gmst, 2 * math.pi) == pytest.approx(0.0, abs=5e-9)  # 1 mas
        # FK4 lacks the C1DOT term: it drifts from FK5 quadratically from 1970.
        drift = 5.07551419432269442e-15 * math.floor(t - 7305.0) ** 2
        assert math.remainder(fk5 - tf.ThetaGrnwchFK4(t) - drift, 2 * math.pi) == \
            pytest.approx(0.0, abs=1e-12)


def test_greenwich_angle_from_the_env_handle(tf):
    handles = fk_handles()
    for t in (1.0, 7305.0, 18263.5, 27000.3):
        assert tf.ThetaGrnwch(t, handles[4]) == tf.ThetaGrnwchFK4(t)
        assert tf.ThetaGrnwch(t, handles[5]) == tf.ThetaGrnwchFK5(t)
    for bad in (0, handles[5] + 1, handles[5] & 0xFFFFFFFF, -1):
        clear_error()
        assert tf.ThetaGrnwch(18263.5, bad) == 0.0
        assert "FK handle" in last_error()
    assert math.isnan(tf.ThetaGrnwchFK5(math.nan))


# ---- the rest -----------------------------------------------------------------------------

def test_init_info_and_reserved_conversion(tf):
    with support.standin_open("DllMain") as lib:
        lib.Standin_RootHandle.restype = ctypes.c_int64
        root = lib.Standin_RootHandle()
    assert tf.TimeFuncInit(root) == 0
    assert tf.TimeFuncInit(root & 0xFFFFFFFF) != 0 and "handle" in last_error()
    info = ctypes.create_string_buffer(b"\xff" * 130, 130)
    tf.TimeFuncGetInfo(info)
    assert info.raw[128:] == b"\xff\xff" and "TimeFunc" in info.raw[:128].decode()
    fr, to = (ctypes.c_double * 4)(1, 2, 3, 4), (ctypes.c_double * 4)(5, 6, 7, 8)
    tf.TimeConvFrTo(1, ctypes.addressof(fr), ctypes.addressof(to))
    assert list(to) == [5, 6, 7, 8] and "not modelled" in last_error()
