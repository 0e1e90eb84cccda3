"""The native text helper on its own: text handed to a native reader is the
current text, padded to the reader's width, and read-only."""
import importlib.util
import os
import re
import subprocess
import sysconfig

import pytest

from support import REPO


@pytest.fixture(scope="module")
def probe(tmp_path_factory):
    out = tmp_path_factory.mktemp("probe") / ("text_probe" + sysconfig.get_config_var("EXT_SUFFIX"))
    subprocess.run([os.environ.get("CXX", "c++"), "-std=c++20", "-shared", "-fPIC",
                    "-I", sysconfig.get_paths()["include"], "-I", str(REPO / "src" / "runtime" / "include"),
                    str(REPO / "tests" / "support" / "text_probe.cpp"), "-o", str(out)], check=True)
    spec = importlib.util.spec_from_file_location("text_probe", out)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.mark.parametrize("first, second, expected", [
    (("ab", 6), ("xyz", 0), b"xyz\0"),              # a padded text is not kept
    (("ab", 6), ("xyz", 6), b"xyz\0\0\0\0"),
    (("abcdefgh", 0), ("", 3), b"\0\0\0\0"),
    (("x", 0), ("WGS-72", 6), b"WGS-72\0"),
])
def test_reused_text_is_the_current_text(probe, first, second, expected):
    assert probe.reuse(*first, *second) == expected


@pytest.mark.parametrize("text, width, error, message", [
    ("\xe9", 0, UnicodeEncodeError, None),
    (None, 0, TypeError, None),
    ("a.obs\0b", 0, ValueError, "embedded null character"),
    ("\0", 6, ValueError, "embedded null character"),
    ("EGM-96X", 6, ValueError, "text: 7 characters do not fit its field of 6"),
])
def test_refused_text_leaves_nothing_behind(probe, text, width, error, message):
    with pytest.raises(error) as e:
        probe.reuse("ab", 6, text, width)
    assert message is None or str(e.value) == message


# Text the library would read shorter than given is refused before the call,
# under the method's error rule: raised, or reported with the failure value.
LONG_NAME = "x" * 516
REFUSED = [
    ("obs", "ObsSaveFile", ("a.obs\0b", 0, 0), -1, "embedded null character"),
    ("obs", "ObsSaveFile", (LONG_NAME, 0, 0), -1, "obsFile: 516 characters do not fit its field of 512"),
    ("obs", "ObsLoadCard", ("B" * 512 + "JUNK",), -1, "card: 516 characters do not fit its field of 512"),
    ("obs", "ObsAddFrB3Card", ("B3\0",), ValueError, "embedded null character"),
    ("obs", "ObsB3Parse", ("B" * 513,), ValueError, "b3ObsCard: 513 characters do not fit its field of 512"),
    ("time", "DTGToUTC", ("2017/001 1830 00.000XYZ",), 0.0, "dtg: 23 characters do not fit its field of 20"),
    ("env", "EnvSetGeoStr", ("EGM-96X",), ValueError, "geoStr: 7 characters do not fit its field of 6"),
    ("rotas", "RotasSetPAll", ("ALLELX", 2.0, 0.05, 0.05, 10.0, 4, 3, 0, 0, 1, 0, 0, 0, 0, 0, None),
     ValueError, "rotasMode: 6 characters do not fit its field of 5"),
    ("rotas", "RotasSetRetagObsFile", ("r\0",), ValueError, "embedded null character"),
]


@pytest.mark.parametrize("service, method, args, result, message", REFUSED)
def test_text_the_library_would_cut_is_refused(registry, tmp_path, monkeypatch, service, method,
                                               args, result, message):
    from support import last_call, unraisable
    from vorn.data.double_data_buffer import DoubleDataBuffer128
    from vorn.services._association_service import _RotasService
    from vorn.services.env_const_service import EnvConstService
    from vorn.services.obs_service import ObsService
    from vorn.services.time_func_service import TimeFuncService

    svc = {"obs": ObsService, "time": TimeFuncService, "env": EnvConstService,
           "rotas": _RotasService}[service]()
    library = {"obs": "Obs", "time": "TimeFunc", "env": "EnvConst", "rotas": "Rotas"}[service]
    args = tuple(DoubleDataBuffer128() if a is None else a for a in args)
    monkeypatch.chdir(tmp_path)
    before = last_call(library)
    if isinstance(result, type):
        with pytest.raises(result, match="^" + re.escape(message) + "$"):
            getattr(svc, method)(*args)
    else:
        with unraisable() as seen:
            assert getattr(svc, method)(*args) == result
        assert [(u.exc_type, str(u.exc_value)) for u in seen] == [(ValueError, message)]
    assert last_call(library) == before and list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("data, strip, expected", [
    (b"abc", False, "abc\0\0\0\0\0"),           # zero-filled, decoded in full
    (b" ab \0", True, "ab \0\0\0\0"),            # U+0000 is not white space
    (b"12345678\0", False, "12345678"),            # a terminator past the field is room, not text
    (b"ab\xff", False, UnicodeDecodeError),
])
def test_output_buffer(probe, data, strip, expected):
    if expected is UnicodeDecodeError:
        with pytest.raises(UnicodeDecodeError):
            probe.decode(data, strip)
    else:
        assert probe.decode(data, strip) == expected
