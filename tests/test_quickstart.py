"""The quickstart and the README's tour run as a user runs them, and what the
quickstart prints agrees with the published values it starts from and with
independent references."""
import datetime
import math
import re
import subprocess
import sys
from pathlib import Path

import erfa
import pymap3d
import pytest

ROOT = Path(__file__).resolve().parents[1]

# What the tour starts from: the time, the leap second of 2017 (TAI - UTC
# 37 s) and that day's UT1 - UTC and length-of-day excess (IERS EOP 20 C04).
WHEN = datetime.datetime(2017, 1, 1, 18, 30)
UT1_MINUS_UTC, LOD = 0.5912870, 0.9962e-3  # s, s/day
SITE = (30.0, 35.0, 0.5)  # deg, deg, km
SAT_ECI = (5000.0, 10000.0, 2100.0)  # km
# Curtis, example 5.2: the transfer velocities between the two positions, km/s.
V_DEPART = (-5.9925, 1.9254, 3.2456)
V_ARRIVE = (-3.3125, -4.1966, -0.38529)


def run(args, cwd):
    done = subprocess.run([sys.executable, *args], cwd=cwd, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0 and done.stderr == "", done.stderr
    return done.stdout


@pytest.fixture(scope="module")
def printed(tmp_path_factory):
    # From another folder: the tour must not depend on the current directory.
    out = run([str(ROOT / "examples" / "quickstart.py")], tmp_path_factory.mktemp("run"))
    assert out.splitlines()[-1] == "all services shut down"
    lines = {}
    for line in out.splitlines():
        m = re.fullmatch(r"  (\S.*?)  +(\S.*)", line)
        if m:
            lines.setdefault(m[1], []).append(m[2])
    return lines


def value(printed, label, unit=None):
    (text,) = printed[label]
    if unit:
        assert text.endswith(" " + unit), text
        text = text[:-len(unit) - 1]
    return text


def numbers(printed, label, unit=None):
    return [float(v) for v in value(printed, label, unit).split(", ")]


FRACTION = WHEN.hour / 24 + WHEN.minute / 1440
DS50 = (WHEN - datetime.datetime(1949, 12, 31)) / datetime.timedelta(days=1)
UT1_UTC = UT1_MINUS_UTC - LOD * FRACTION
# The IAU 1982 sidereal time of that UT1, degrees.
GMST = math.degrees(erfa.gmst82(2433281.5, DS50 + UT1_UTC / 86400))


def dtg20(t):
    return f"{t:%Y/%j %H%M %S}.{t.microsecond // 1000:03d}"


def test_time(printed):
    assert float(value(printed, "days since 1950 (UTC)")) == pytest.approx(DS50, abs=1e-9)
    assert float(value(printed, "DTG20 read back (days since 1950)")) == pytest.approx(DS50, abs=1e-9)
    assert value(printed, "date-time group DTG20") == dtg20(WHEN)
    assert value(printed, "date-time group DTG19") == f"{WHEN:%Y%b%d%H%M%S}.000"
    # A failing native call: the failure value, and the reason the library recorded.
    assert value(printed, "month 13 gives") == "0.0"
    assert value(printed, "the library's last error") == "TimeComps2ToUTC: month out of range"

    tai_utc = erfa.dat(WHEN.year, WHEN.month, WHEN.day, FRACTION)
    assert float(value(printed, "TAI - UTC", "s")) == tai_utc == 37.0
    assert value(printed, "TAI") == dtg20(WHEN + datetime.timedelta(seconds=tai_utc))
    assert float(value(printed, "UT1 - UTC", "s")) == pytest.approx(UT1_UTC, abs=5e-5)
    assert value(printed, "UT1") == dtg20(WHEN + datetime.timedelta(seconds=round(UT1_UTC, 3)))
    assert float(value(printed, "Greenwich angle at UT1", "deg")) == pytest.approx(GMST, abs=1e-5)


def test_observations(printed):
    assert value(printed, "observations loaded") == "3"
    keys = [int(k) for k in printed["observation key"]]
    assert len(set(keys)) == 3 and all(k > 0 for k in keys)
    assert value(printed, "second one read back as") == "ObType2"
    assert value(printed, "satellite, sensor") == "90001, 211"
    assert value(printed, "time (UTC)") == dtg20(WHEN + datetime.timedelta(seconds=30))
    assert numbers(printed, "elevation, azimuth", "deg") == [47.4213, 151.9827]
    assert value(printed, "range", "km") == "5815.102"


def test_site_and_look_angles(printed):
    lat, lon, h = SITE
    efg = [c / 1000 for c in pymap3d.geodetic2ecef(lat, lon, h * 1000)]
    assert numbers(printed, "site earth-fixed x, y, z", "km") == pytest.approx(efg, abs=1e-6)
    assert numbers(printed, "and back to latitude, longitude", "deg") == pytest.approx(
        [lat, lon], abs=1e-9)

    theta = math.radians(GMST)
    x, y, z = SAT_ECI
    target = [(x * math.cos(theta) + y * math.sin(theta)) * 1000,
              (-x * math.sin(theta) + y * math.cos(theta)) * 1000, z * 1000]
    az, el, rng = pymap3d.ecef2aer(*target, lat, lon, h * 1000)
    assert float(value(printed, "azimuth from the site", "deg")) == pytest.approx(az, abs=1e-5)
    assert float(value(printed, "elevation from the site", "deg")) == pytest.approx(el, abs=1e-5)
    assert float(value(printed, "range from the site", "km")) == pytest.approx(rng / 1000, abs=1e-5)


def test_transfer(printed):
    assert value(printed, "Lambert solutions") == "1"
    v_start = numbers(printed, "start velocity x, y, z", "km/s")
    v_end = numbers(printed, "end velocity x, y, z", "km/s")
    dv1 = numbers(printed, "first burn delta-v x, y, z", "km/s")
    dv2 = numbers(printed, "second burn delta-v x, y, z", "km/s")
    # Each burn is the change onto, then off, the published transfer orbit.
    assert [v + d for v, d in zip(v_start, dv1)] == pytest.approx(V_DEPART, abs=1e-3)
    assert [v - d for v, d in zip(v_end, dv2)] == pytest.approx(V_ARRIVE, abs=1e-3)
    for name, dv in (("first burn", dv1), ("second burn", dv2)):
        assert float(value(printed, f"{name} delta-v", "m/s")) == pytest.approx(
            math.hypot(*dv) * 1000, abs=0.1)
    assert value(printed, "first burn at") == dtg20(WHEN)
    assert value(printed, "second burn at") == dtg20(WHEN + datetime.timedelta(hours=1))


def test_readme_tour_runs(tmp_path):
    readme = (ROOT / "README.md").read_text()
    tour = readme[readme.index("## A short tour"):]
    code = re.search(r"```python\n(.*?)```", tour, re.S)[1]
    script = tmp_path / "tour.py"
    script.write_text(code + "\nprint('tour done')\n")
    assert run([str(script)], tmp_path).splitlines()[-1] == "tour done"


def test_readme_services_table_names_what_is_there():
    import importlib
    import vorn.standin

    readme = (ROOT / "README.md").read_text()
    table = readme[readme.index("## The services"):].split("\n## ")[0]
    rows = re.findall(r"^\| `([\w.]+)` \| `(\w+)` \| (?:`(\w+\.dll)`|none) \|", table, re.M)
    assert len(rows) == 18
    for path, name, library in rows:
        assert isinstance(getattr(importlib.import_module(path), name), type), path
        assert not library or (Path(vorn.standin.FOLDER) / library).is_file(), library
