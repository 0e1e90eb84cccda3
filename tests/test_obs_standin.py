"""The Obs.dll stand-in on its own, called through ctypes with the types of
its export table: keys, exact storage, the card forms, files, groups,
listing orders, single fields, type codes and the last error."""
import ctypes
import functools
import os
import pathlib
import subprocess
import sys

import pytest

import support
from test_time_func_standin import NOT_FILES, bad_file

C = ctypes


@pytest.fixture
def obs():
    """The stand-in's exports by name; everything loaded is removed after."""
    lib = support.standin("Obs")
    calls = {}
    for name, restype, argtypes in support.exports("Obs"):
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = restype, argtypes
        calls[name] = fn
    ns = type("Obs", (), {})()
    ns.__dict__.update(calls)
    yield ns
    ns.ObsRemoveAll()


def last_error():
    root = support.standin("DllMain")
    buf = C.create_string_buffer(129)
    root.GetLastErrMsg(buf)
    return buf.value.decode().strip()


def doubles(*v):
    return (C.c_double * len(v))(*v)


FIELDS = dict(secClass=b"S", satNum=12345, senNum=211, obsTimeDs50UTC=25934.062538194444,
              elOrDec=12.345678901234567, azOrRA=-123.45678901234567, range=4021.1234567890123,
              rangeRate=-1.0000000000000002, elRate=0.1, azRate=-0.2, rangeAccel=1e-7,
              obsType=b"M", trackInd=4, ASTAT=2, siteTag=77, spadocTag=-9)
POS, VEL = (6378.137, -1.5e-300, 1e300), (7.5, -0.25, 3.0)


def add(obs, **over):
    f = dict(FIELDS, **over)
    ext = doubles(*[k / 3 for k in range(128)])
    return obs.ObsAddFrFields(*f.values(), doubles(*POS), doubles(*VEL), ext)


def all_fields(obs, key):
    outs = [C.c_char(), C.c_int32(), C.c_int32()] + [C.c_double() for _ in range(8)] + \
           [C.c_char()] + [C.c_int32() for _ in range(4)]
    pos, vel, ext = doubles(0, 0, 0), doubles(0, 0, 0), (C.c_double * 128)()
    status = obs.ObsGetAllFields(key, *[C.byref(o) for o in outs], pos, vel, ext)
    return status, [o.value for o in outs], list(pos), list(vel), list(ext)


def test_key_layout(obs):
    # 25935.0625... is 2021-01-02 01:30:03 UTC: day 2, fraction .062538.
    assert obs.ObsFieldsToObsKey(12345, 211, 25935.062538194444) == 2_062538_0012345_211
    assert obs.ObsFieldsToObsKey(1, 2, 1.0) == 1_000000_0000001_002
    assert obs.ObsFieldsToObsKey(1, 2, 366.5) == 1_500000_0000001_002  # 1951-01-01 noon
    for bad in [(-1, 1, 2.0), (10_000_000, 1, 2.0), (1, 1000, 2.0), (1, 1, 0.5)]:
        assert obs.ObsFieldsToObsKey(*bad) == -1
        assert last_error().startswith("Obs: ")


def test_fields_are_stored_exactly(obs):
    key = add(obs)
    assert key == obs.ObsFieldsToObsKey(12345, 211, FIELDS["obsTimeDs50UTC"])
    status, values, pos, vel, ext = all_fields(obs, key)
    assert status == 0 and values == list(FIELDS.values())
    assert (pos, vel, ext) == (list(POS), list(VEL), [k / 3 for k in range(128)])
    assert add(obs) == -1 and "already loaded" in last_error()
    assert obs.ObsGetCount() == 1


def test_update_keeps_the_key_fields(obs):
    key = add(obs)
    f = dict(FIELDS, secClass=b"U", obsType=b"2", trackInd=5)
    args = [f["secClass"]] + [f[k] for k in list(FIELDS)[4:11]] + \
           [f["obsType"], f["trackInd"], f["ASTAT"], f["siteTag"], f["spadocTag"]]
    assert obs.ObsUpdateFrFields(key, *args, doubles(1, 2, 3), doubles(4, 5, 6),
                                 (C.c_double * 128)()) == 0
    _, values, pos, vel, ext = all_fields(obs, key)
    assert values[0] == b"U" and values[11] == b"2" and values[12] == 5 and values[1] == 12345
    assert (pos, vel, ext) == ([1, 2, 3], [4, 5, 6], [0.0] * 128)
    assert obs.ObsUpdateFrFields(7, *args, None, None, None) == 1


def b3(obs, **over):
    f = dict(FIELDS, **over)
    buf = C.create_string_buffer(512)
    obs.ObsFieldsToB3Card(*f.values(), doubles(*POS), buf)
    return buf.raw.decode()


def test_b3_card_round_trips_every_field(obs):
    card = b3(obs)
    assert len(card) == 512 and len(card.rstrip()) == 347 and card.startswith("B3 S")
    outs = [C.c_char(), C.c_int32(), C.c_int32()] + [C.c_double() for _ in range(8)] + \
           [C.c_char()] + [C.c_int32() for _ in range(4)]
    pos = doubles(0, 0, 0)
    assert obs.ObsB3Parse(card.encode(), *[C.byref(o) for o in outs], pos) == 0
    assert [o.value for o in outs] == list(FIELDS.values()) and list(pos) == list(POS)
    key = obs.ObsAddFrB3Card(card.rstrip().encode())
    out = C.create_string_buffer(512)
    assert obs.ObsGetB3Card(key, out) == 0 and out.raw.decode() == card


@pytest.mark.parametrize("card", [b"", b"B3 S", b"X3" + b" " * 300, b"OBSFIL=obs.txt"])
def test_bad_cards_are_refused(obs, card):
    assert obs.ObsAddFrB3Card(card) == -1
    assert obs.ObsLoadCard(card) == 1
    outs = [C.c_char(), C.c_int32(), C.c_int32()] + [C.c_double() for _ in range(8)] + \
           [C.c_char()] + [C.c_int32() for _ in range(4)]
    assert obs.ObsB3Parse(card, *[C.byref(o) for o in outs], doubles(0, 0, 0)) == -1
    assert obs.ObsGetCount() == 0


@pytest.mark.parametrize("obs_type, second_line", [(b"M", True), (b"2", False)])
def test_tty_card_round_trip(obs, obs_type, second_line):
    f = dict(FIELDS, obsType=obs_type)
    l1, l2 = C.create_string_buffer(512), C.create_string_buffer(512)
    obs.ObsFieldsToTTYCard(*list(f.values())[:12], doubles(*POS), l1, l2)
    line1, line2 = l1.raw.decode().rstrip(), l2.raw.decode().rstrip()
    assert line1.startswith("T1 S") and bool(line2) == second_line
    assert obs.ObsLoadCard(f"{line1}\n{line2}".encode()) == 0
    key = obs.ObsFieldsToObsKey(12345, 211, FIELDS["obsTimeDs50UTC"])
    _, values, pos, _, _ = all_fields(obs, key)
    assert values[:12] == list(f.values())[:12] and values[12:] == [0, 0, 0, 0]
    assert pos == (list(POS) if second_line else [0, 0, 0])
    g1, g2 = C.create_string_buffer(512), C.create_string_buffer(512)
    assert obs.ObsGetTTYCard(key, g1, g2) == 0
    assert (g1.raw, g2.raw) == (l1.raw, l2.raw)


def test_files_modes_and_groups(obs, tmp_path):
    name = str(tmp_path / "obs.txt").encode()
    for k in range(3):
        add(obs, satNum=100 + k)
    assert obs.ObsSaveFile(name, 0, 0) == 0
    assert obs.ObsSaveFile(name, 1, 1) == 1 and "not implemented" in last_error()
    assert obs.ObsSaveFile(name, 2, 0) == 1
    assert obs.ObsLoadFile(name) == 1 and obs.ObsGetCount() == 3  # all or nothing
    obs.ObsRemoveAll()
    assert obs.ObsLoadFileGID(name, 5) == 0 and obs.ObsGetCountGID(5) == 3
    add(obs, satNum=200)
    assert obs.ObsGetCount() == 4 and obs.ObsGetCountGID(0) == 0
    group = str(tmp_path / "group.txt").encode()
    assert obs.ObsSaveFileGID(group, 5, 0, 0) == 0
    assert obs.ObsSaveFileGID(group, 5, 1, 0) == 0  # appended: six lines
    assert len(open(group).read().splitlines()) == 6
    assert obs.ObsRemoveGID(5) == 0 and obs.ObsGetCount() == 1
    assert obs.ObsLoadFile(str(tmp_path / "missing").encode()) == 1


def test_file_with_comments_and_a_bad_line(obs, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    path = tmp_path / "obs.txt"
    path.write_text("* comment\n\n# another\n" + b3(obs).rstrip() + "\n")
    assert obs.ObsLoadFile(str(path).encode()) == 0 and obs.ObsGetCount() == 1
    obs.ObsRemoveAll()
    path.write_text(b3(obs).rstrip() + "\n\nnot a card\n")
    assert obs.ObsLoadFile(b"obs.txt") == 1
    assert last_error() == "Obs: line 3 of obs.txt is not a card"
    assert obs.ObsGetCount() == 0


@pytest.mark.parametrize("bad", [*NOT_FILES, b"CARD\n* a comment\0with a NUL\n",
                                 b"CARD\n* last line\0", b"*" + b"-" * 1100 + b"\nCARD\n"])
def test_unreadable_and_unbounded_files_load_nothing(obs, tmp_path, bad):
    key = add(obs)
    card = b3(obs, satNum=777).rstrip().encode()
    path = bad_file(tmp_path, bad.replace(b"CARD", card) if isinstance(bad, bytes) else bad)
    assert obs.ObsLoadFile(os.fsencode(path)) == 1 and last_error().startswith("Obs: ")
    assert listed(obs, 9) == [key]


def test_file_loads_in_reading_order_and_refuses_a_repeated_card(obs, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    sats = (30, 10, 20)
    cards = [b3(obs, satNum=s).rstrip() for s in sats]
    path = tmp_path / "obs.txt"
    path.write_text("\n".join(cards + [cards[1]]) + "\n")
    key = obs.ObsFieldsToObsKey(10, 211, FIELDS["obsTimeDs50UTC"])
    assert obs.ObsLoadFile(b"obs.txt") == 1
    assert last_error() == f"Obs: line 4 of obs.txt: observation {key} is loaded twice"
    assert obs.ObsGetCount() == 0
    path.write_text("\n".join(cards) + "\n")
    assert obs.ObsLoadFile(os.fsencode(path)) == 0
    keys = [obs.ObsFieldsToObsKey(s, 211, FIELDS["obsTimeDs50UTC"]) for s in sats]
    assert listed(obs, -8) == keys and listed(obs, 9) == sorted(keys)


def test_file_with_keys_out_of_range(obs, tmp_path, monkeypatch):
    # The first key out of range, as read, is the one reported.
    monkeypatch.chdir(tmp_path)
    pathlib.Path("obs.txt").write_text("\n".join(b3(obs, **f).rstrip() for f in [
        {}, dict(satNum=-1), dict(senNum=1000)]))
    assert obs.ObsLoadFile(b"obs.txt") == 1
    assert last_error() == "Obs: line 2 of obs.txt: satellite number -1 out of range"
    assert obs.ObsGetCount() == 0


OUT_OF_MEMORY = """
import ctypes, resource, sys
obs, root = ctypes.CDLL(sys.argv[1]), ctypes.CDLL(sys.argv[2])
with open("/proc/self/status") as status:
    vm = next(int(l.split()[1]) for l in status if l.startswith("VmSize:")) * 1024
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (vm + (32 << 20), hard))
loaded = obs.ObsLoadFile(sys.argv[3].encode())
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
buf = ctypes.create_string_buffer(129)
root.GetLastErrMsg(buf)
print(loaded, obs.ObsGetCount(), buf.value.decode().strip())
"""


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer runtime does not run under an address-space limit")
def test_running_out_of_memory_is_a_failed_load(obs, tmp_path):
    # 10^5 observations need far more than the 32 MiB left to the load; the
    # allocation failure must come back as a status, not abort the process.
    card = b3(obs).rstrip()
    path = tmp_path / "obs.txt"
    path.write_text("".join(f"{card[:4]} {sat:10d}{card[15:]}\n" for sat in range(100_000)))
    run = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY, support.standin_path("Obs"),
                          support.standin_path("DllMain"), str(path)],
                         capture_output=True, text=True, timeout=120)
    assert (run.returncode, run.stdout) == (0, "1 0 Obs: out of memory\n"), run.stderr


def listed(obs, order, gid=None):
    n = obs.ObsGetCount() if gid is None else obs.ObsGetCountGID(gid)
    keys = (C.c_int64 * n)()
    if gid is None:
        obs.ObsGetLoaded(order, keys)
    else:
        obs.ObsGetLoadedGID(gid, order, keys)
    return list(keys)


def test_listing_orders(obs):
    # (satellite, sensor, time, elevation), added in this order.
    rows = [(3, 20, 20000.5, 10.0), (1, 30, 20000.25, 30.0), (2, 10, 20000.75, 20.0),
            (1, 10, 20000.1, 5.0)]
    keys = [add(obs, satNum=s, senNum=e, obsTimeDs50UTC=t, elOrDec=el) for s, e, t, el in rows]
    by = lambda *ix: [keys[i] for i in ix]
    assert listed(obs, -8) == keys and listed(obs, 8) == keys[::-1]
    assert listed(obs, -2) == by(3, 1, 0, 2) and listed(obs, 2) == by(2, 0, 1, 3)
    assert listed(obs, -7) == by(3, 1, 2, 0)  # satellite, then time
    assert listed(obs, -5) == by(3, 2, 0, 1)  # sensor, then time
    assert listed(obs, 9) == sorted(keys) == listed(obs, 0) == listed(obs, -2**31)
    assert listed(obs, 9, gid=1) == []


@pytest.mark.parametrize("xf, text, shown", [
    (1, "C", "C"), (5, "-1.25", "-1.25"), (6, "7", "7"), (14, "9", "9"), (15, "3", "3"),
    (19, "1e3", "1000"), (24, "-0.5", "-0.5"), (18, "-12", "-12")])
def test_single_fields(obs, xf, text, shown):
    key = add(obs)
    assert obs.ObsSetField(key, xf, text.encode()) == 0
    buf = C.create_string_buffer(512)
    assert obs.ObsGetField(key, xf, buf) == 0
    assert len(buf.raw) == 512 and buf.raw.decode().strip() == shown


@pytest.mark.parametrize("xf, text", [(2, "1"), (3, "1"), (4, "1.0"), (0, "1"), (25, "1"),
                                      (1, "AB"), (15, "x"), (5, "")])
def test_single_field_errors(obs, xf, text):
    key = add(obs)
    assert obs.ObsSetField(key, xf, text.encode()) == 1
    assert last_error().startswith("Obs: ")
    assert all_fields(obs, key)[1] == list(FIELDS.values())


def test_unknown_keys_and_type_codes(obs):
    assert obs.ObsRemove(42) == 1 and "42" in last_error()
    assert all_fields(obs, 42)[0] == 1
    assert obs.ObsGetB3Card(42, C.create_string_buffer(512)) == 1
    codes = {b"0": 0, b"4": 4, b"9": 9, b"M": 18, b"O": 19}
    for ch, code in codes.items():
        assert obs.ObsTypeCToI(ch) == code and obs.ObsTypeIToC(code) == ch
    assert obs.ObsTypeCToI(b"V") == -1 and obs.ObsTypeIToC(55) == b" "
