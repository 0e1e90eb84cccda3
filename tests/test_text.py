"""The native text helper on its own: text handed to a native reader is the
current text, padded to the reader's width, and read-only."""
import importlib.util
import os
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


def test_refused_text_leaves_nothing_behind(probe):
    with pytest.raises(UnicodeEncodeError):
        probe.reuse("ab", 6, "\xe9", 0)
    with pytest.raises(TypeError):
        probe.reuse("ab", 6, None, 0)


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
