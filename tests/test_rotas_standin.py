"""The Rotas.dll stand-in on its own, through ctypes with the types of its
export table: parameters and their defaults, cards and files, multipliers,
the retag file, and the association answers' dependence on their keys."""
import ctypes as C
import os

import pytest

import support
from test_time_func_standin import NOT_FILES, bad_file

DEFAULTS = ("TAG  ", 2.0, 0.05, 0.05, 10.0, 4, 3, 0, 0, 1, 0, 0, 0, 0, 0)


@pytest.fixture
def rotas():
    lib = support.standin("Rotas")
    for name, restype, argtypes in support.exports("Rotas"):
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = restype, argtypes
    yield lib
    set_all(lib, *DEFAULTS, ext=[0.0] * 128)
    lib.RotasSetAssocMultipliers((C.c_int32 * 12)(*[1] * 12))
    lib.RotasSetRetagObsFile(b"")


def last_error():
    buf = C.create_string_buffer(129)
    support.standin("DllMain").GetLastErrMsg(buf)
    return buf.value.decode().strip()


def get_all(lib):
    mode = C.create_string_buffer(5)
    d = [C.c_double() for _ in range(4)]
    i = [C.c_int32() for _ in range(10)]
    ext = (C.c_double * 128)()
    lib.RotasGetPAll(mode, *[C.byref(x) for x in d + i], ext)
    return (mode.raw.decode(), *[x.value for x in d + i]), list(ext)


def set_all(lib, mode, *values, ext):
    lib.RotasSetPAll(mode.encode(), *values, (C.c_double * 128)(*ext))


def text(lib, fn, *args, size=512):
    buf = C.create_string_buffer(size)
    status = fn(*args, buf)
    return status, buf.raw.decode()


def test_defaults_and_set_all(rotas):
    assert get_all(rotas) == (DEFAULTS, [0.0] * 128)
    new = ("ALLEL", 1.5, 0.1, 0.2, 5.0, 3, 1, 2, 1, 7, 1, 9, 1, 1, 1)
    set_all(rotas, *new, ext=[k / 7 for k in range(128)])
    assert get_all(rotas) == (new, [k / 7 for k in range(128)])
    pcard = text(rotas, lambda b: rotas.RotasGetPCard(b))[1]
    assert len(pcard) == 512 and pcard.startswith("RP ALLEL")


@pytest.mark.parametrize("index, bad", [(0, "XTAG"), (6, 0), (7, 4), (8, 3), (10, 2)])
def test_out_of_range_parameters_change_nothing(rotas, index, bad):
    values = list(DEFAULTS)
    values[index] = bad
    set_all(rotas, *values, ext=[1.0] * 128)
    assert get_all(rotas) == (DEFAULTS, [0.0] * 128)
    assert last_error().startswith("Rotas: ")


@pytest.mark.parametrize("xf, value, shown", [(1, "FTAG", "FTAG"), (2, "1.25", "1.25"),
                                              (6, "7", "7"), (15, "1", "1")])
def test_fields_by_number(rotas, xf, value, shown):
    assert rotas.RotasSetPField(xf, value.encode()) == 0
    status, got = text(rotas, rotas.RotasGetPField, xf)
    assert status == 0 and len(got) == 512 and got.strip() == shown


@pytest.mark.parametrize("xf, value", [(0, "1"), (16, "1"), (1, "TAGS"), (2, "x"), (7, "9")])
def test_field_errors(rotas, xf, value):
    assert rotas.RotasSetPField(xf, value.encode()) == 1
    assert get_all(rotas)[0] == DEFAULTS


def test_cards_and_files_round_trip(rotas, tmp_path):
    set_all(rotas, "FTAG ", 1.0, 0.5, 0.25, 2.0, 5, 2, 1, 2, 3, 1, 0, 1, 0, 1, ext=[0.0] * 128)
    rotas.RotasSetAssocMultipliers((C.c_int32 * 12)(*range(12)))
    rotas.RotasSetRetagObsFile(b"retag.txt")
    path = str(tmp_path / "rotas.txt").encode()
    assert rotas.RotasSaveFile(path, 0, 0) == 0
    assert rotas.RotasSaveFile(path, 0, 1) == 1 and rotas.RotasSaveFile(path, 3, 0) == 1
    saved = get_all(rotas)[0]
    pcard = text(rotas, lambda b: rotas.RotasGetPCard(b))[1].rstrip()
    set_all(rotas, *DEFAULTS, ext=[0.0] * 128)
    rotas.RotasSetAssocMultipliers((C.c_int32 * 12)(*[1] * 12))
    rotas.RotasSetRetagObsFile(b"")
    assert rotas.RotasLoadCard(pcard.encode()) == 0 and get_all(rotas)[0] == saved
    set_all(rotas, *DEFAULTS, ext=[0.0] * 128)
    assert rotas.RotasLoadFile(path) == 0 and get_all(rotas)[0] == saved
    m = (C.c_int32 * 12)()
    rotas.RotasGetAssocMultipliers(m)
    assert list(m) == list(range(12))
    assert text(rotas, lambda b: rotas.RotasGetRetagObsFile(b))[1].strip() == "retag.txt"


def test_bad_files_and_cards_load_nothing(rotas, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    path = tmp_path / "rotas.txt"
    path.write_text("* parameters\nAM" + " %10d" % 2 * 12 + "\nnonsense\n")
    assert rotas.RotasLoadFile(b"rotas.txt") == 1
    assert last_error() == "Rotas: line 3 of rotas.txt is not a card"
    m = (C.c_int32 * 12)()
    rotas.RotasGetAssocMultipliers(m)
    assert list(m) == [1] * 12
    assert rotas.RotasLoadFile(str(tmp_path / "missing").encode()) == 1
    assert rotas.RotasLoadCard(b"RP TAG") == 1 and rotas.RotasLoadCard(b"") == 1


@pytest.mark.parametrize("bad", [*NOT_FILES, b"AM\n* a comment\0with a NUL\n",
                                 b"AM\n* last line\0", b"*" + b"-" * 1022 + b"RF tail.txt\n"])
def test_unreadable_and_unbounded_files_load_nothing(rotas, tmp_path, bad):
    # The long comment's tail is no card of its own: the line is refused.
    rotas.RotasSetRetagObsFile(b"kept.txt")
    am = b"AM" + b" %10d" % 2 * 12
    path = bad_file(tmp_path, bad.replace(b"AM", am) if isinstance(bad, bytes) else bad)
    assert rotas.RotasLoadFile(os.fsencode(path)) == 1 and last_error().startswith("Rotas: ")
    m = (C.c_int32 * 12)()
    rotas.RotasGetAssocMultipliers(m)
    assert list(m) == [1] * 12
    assert text(rotas, lambda b: rotas.RotasGetRetagObsFile(b))[1].strip() == "kept.txt"


def obs_key(sat, sen=211):
    return 2_062538_0000000_000 + sat * 1000 + sen


def test_association_answers_follow_the_keys(rotas):
    assert rotas.RotasHasASTAT(12345, obs_key(12345)) == 1
    assert rotas.RotasHasASTAT(12345, obs_key(12346)) == 0
    assert rotas.RotasHasASTAT(0, obs_key(0)) == 0
    res, sat, ob = (C.c_double * 100)(), (C.c_double * 9)(), (C.c_double * 9)()
    assert rotas.RotasComputeObsResiduals(12345, obs_key(12347), res, sat, ob) == 0
    assert res[0] == pytest.approx(0.002) and res[99] == pytest.approx(0.002 + 99e-6)
    assert list(sat) != list(ob)
    assert rotas.RotasComputeObsResiduals(-1, obs_key(1), res, sat, ob) == 1
    assert "-1" in last_error()


def test_track_residuals(rotas):
    keys = (C.c_int64 * 5)(*[obs_key(7, sen) for sen in range(5)])
    res, three = (C.c_double * 100)(), (C.c_int64 * 3)()
    sat, ob = (C.c_double * 9)(), (C.c_double * 9)()
    card = C.create_string_buffer(512)
    assert rotas.RotasComputeTrackResiduals(keys, 1, 3, 7, res, three, card, sat, ob) == 0
    assert list(three) == [keys[1], keys[2], keys[3]]
    assert len(card.raw) == 512 and card.raw.decode().startswith("TRACK 3 OBS")
    for start, length in [(-1, 2), (0, 0)]:
        assert rotas.RotasComputeTrackResiduals(keys, start, length, 7, res, three, card,
                                                sat, ob) == 1
        assert card.raw == b" " * 512
