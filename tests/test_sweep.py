"""Hostile input across the whole package: every module found in the installed
`vorn` and `vexlib` packages is swept by `support.sweep` in a child process of
its own (several at a time), so that a crash names its module and its case."""
import concurrent.futures
import json
import os
import pathlib
import pkgutil
import subprocess
import sys
import tempfile

import pytest

import vexlib
import vorn

TESTS = pathlib.Path(__file__).resolve().parent
TIMEOUT = float(os.environ.get("VORN_SWEEP_TIMEOUT", "600"))


def discover():
    return sorted(m.name for pkg in (vorn, vexlib)
                  for m in pkgutil.walk_packages(pkg.__path__, pkg.__name__ + "."))


MODULES = discover()


def _sweep_one(name, folder):
    casefile = os.path.join(folder, name)
    work = os.path.join(folder, name + ".cwd")
    os.mkdir(work)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(TESTS), os.environ.get("PYTHONPATH", "")]),
               PYTHONFAULTHANDLER="1")
    with open(casefile + ".out", "wb") as out:
        try:
            rc = subprocess.run([sys.executable, "-m", "support.sweep", name, casefile], cwd=work,
                                stdout=out, stderr=subprocess.STDOUT, env=env,
                                timeout=TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            rc = "timeout"
    try:
        case = pathlib.Path(casefile).read_bytes().split(b"\0")[0].decode("utf-8", "replace")
    except OSError:
        case = "(not started)"
    try:
        result = json.loads(pathlib.Path(casefile + ".json").read_text())
    except (OSError, ValueError):
        result = None
    tail = pathlib.Path(casefile + ".out").read_bytes()[-3000:].decode("utf-8", "replace")
    return {"rc": rc, "case": case, "result": result, "tail": tail}


@pytest.fixture(scope="session")
def sweep_results():
    with tempfile.TemporaryDirectory(prefix="vorn-sweep-") as folder:
        workers = max(2, (os.cpu_count() or 2) // 2)
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            futures = {name: pool.submit(_sweep_one, name, folder) for name in MODULES}
            results = {name: f.result() for name, f in futures.items()}
    totals = {}
    for r in results.values():
        for k, v in ((r["result"] or {}).get("stats") or {}).items():
            totals[k] = totals.get(k, 0) + v
    print("\nhostile sweep:", ", ".join(f"{v} {k}" for k, v in totals.items()))
    return results


def test_sweep_finds_the_package():
    assert "vorn.services.services" in MODULES and "vexlib.vector3" in MODULES


@pytest.mark.parametrize("name", MODULES)
def test_hostile_sweep(sweep_results, name):
    r = sweep_results[name]
    assert r["rc"] == 0, f"{name}: child ended with {r['rc']} in case: {r['case']}\n{r['tail']}"
    assert r["result"] is not None, f"{name}: no result; last case: {r['case']}\n{r['tail']}"
    assert not r["result"]["findings"], "\n".join(r["result"]["findings"])


def test_sweep_names_a_crash_and_a_broken_contract(tmp_path, monkeypatch):
    (tmp_path / "sweep_canary.py").write_text(
        "import ctypes\n"
        "def contract(x):\n"
        "    raise SystemError('error return without exception set')\n"
        "def crash(x):\n"
        "    if x is None:\n"
        "        ctypes.string_at(0)\n")
    monkeypatch.setenv("PYTHONPATH", str(tmp_path))
    r = _sweep_one("sweep_canary", str(tmp_path))
    assert r["rc"] != 0 and "sweep_canary.crash arg 0 = NoneType" in r["case"]
    (tmp_path / "sweep_canary.py").write_text(
        "def contract(x):\n"
        "    raise SystemError('error return without exception set')\n")
    (tmp_path / "again").mkdir()
    r = _sweep_one("sweep_canary", str(tmp_path / "again"))
    assert r["rc"] == 0 and any("SystemError" in f for f in r["result"]["findings"])
