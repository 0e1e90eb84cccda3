"""The 4P control card: the line it writes, the settings it reads back, its
errors, and the subclass overrides that construction and the slots run."""
import ctypes
import pickle

import pytest

from support import slot
from vorn.cards.form_four import Card4p

DEFAULT_LINE = "120000  0  0   0      0 000    00                     4 0    00  0      00 1.04P"

# The settings the reader reads back, with non-default values that fill
# their columns.
READ_BACK = {
    "geo_model": 24, "geo_pert": 1, "drag_pert": 2, "solar_rad_pert": 3,
    "lunar_solar_pert": 4, "f10": 150, "f10_avg": -42, "ap": 7, "geo_trunc": 36,
    "step_conv": 9, "og_pert": 5, "tide_pert": 6, "coord_sys": 7, "out_coord_sys": 8,
    "reference_offset": " 1950 0101 00 X", "n_terms": 123, "reeval": 1,
    "integ_step_mode": 2, "step_size_method": 3, "init_step_size": 2.5, "card_type": "4Q",
}
WRITTEN_ONLY = ("interp_mode", "input_vector", "_decay_control")
OUTSIDE_LINE = ("dca_file", "flux_file", "geo_file", "jpl_file", "jpl_start", "jpl_stop")
INT_FIELDS = [k for k, v in READ_BACK.items() if isinstance(v, int)] + list(WRITTEN_ONLY)


def settings(card):
    return {name: getattr(card, name) for name in list(READ_BACK) + list(WRITTEN_ONLY)}


def test_default_card():
    for card in (Card4p(), Card4p(None), Card4p(line_4p=None)):
        assert card.to_line_4p() == DEFAULT_LINE
        assert len(DEFAULT_LINE) == 80
        assert card.reference_offset == " " * 15 and card.card_type == "4P"
        assert all(getattr(card, f) == " " * 512 for f in OUTSIDE_LINE)
    assert settings(Card4p(DEFAULT_LINE)) == settings(Card4p())


def test_round_trip_of_every_setting():
    card = Card4p()
    for name, value in READ_BACK.items():
        setattr(card, name, value)
    for name in WRITTEN_ONLY:
        setattr(card, name, 1)
    line = card.to_line_4p()
    assert len(line) == 80
    assert line[62] == line[65] == line[72] == "1"

    back = Card4p(line)
    assert {k: getattr(back, k) for k in READ_BACK} == READ_BACK
    assert [getattr(back, k) for k in WRITTEN_ONLY] == [0, 0, 0]
    # Reading into an existing card leaves the written-only settings alone.
    card.load_line_4p(DEFAULT_LINE)
    assert [getattr(card, k) for k in WRITTEN_ONLY] == [1, 1, 1]
    assert card.geo_model == 12 and card.reference_offset == " " * 15
    # load_default leaves the texts outside the line alone.
    card.dca_file = "dca.dat"
    card.load_default()
    assert card.to_line_4p() == DEFAULT_LINE and card.dca_file == "dca.dat"


@pytest.mark.parametrize("name, value, first, text", [
    ("f10", -5, 6, " -5"),
    ("init_step_size", 0.25, 75, "0.2"),   # an exact tie rounds to even
    ("init_step_size", 1.05, 75, "1.1"),   # the double lies above 1.05
    ("reference_offset", "abc", 33, " " * 12 + "abc"),
    ("reference_offset", "é" * 15, 33, "é" * 15),
    ("geo_model", -9, 0, "-9"),
])
def test_columns_of_written_values(name, value, first, text):
    card = Card4p()
    setattr(card, name, value)
    line = card.to_line_4p()
    assert line[first:first + len(text)] == text


@pytest.mark.parametrize("name, value, shown", [
    ("geo_model", 123, "'123'"),
    ("geo_pert", -1, "'-1'"),
    ("f10", -100, "'-100'"),
    ("n_terms", 1000, "'1000'"),
    ("init_step_size", 10.0, "'10.0'"),
    ("init_step_size", -1.0, "'-1.0'"),
    ("init_step_size", -0.0, "'-0.0'"),
    ("init_step_size", float("-inf"), "'-inf'"),
    ("reference_offset", "x" * 16, "'" + "x" * 16 + "'"),
])
def test_values_wider_than_their_columns_are_refused(name, value, shown):
    card = Card4p()
    setattr(card, name, value)
    with pytest.raises(ValueError, match=f"^{name}: {shown} is wider than its"):
        card.to_line_4p()


def test_card_type_is_last_and_unbounded():
    card = Card4p()
    card.card_type = None
    assert card.to_line_4p() == DEFAULT_LINE[:78] + "None"
    card.card_type = "4P extra"
    assert card.to_line_4p().endswith(" 1.04P extra")


def test_reference_offset_none_cannot_be_written():
    card = Card4p()
    card.reference_offset = None
    with pytest.raises(TypeError, match="unsupported format string passed to NoneType.__format__"):
        card.to_line_4p()


# ---- reading errors ------------------------------------------------------

def test_short_and_bad_lines_keep_the_fields_read_before_the_failure():
    card = Card4p()
    card.load_line_4p("99" + DEFAULT_LINE[2:])
    with pytest.raises(ValueError, match="invalid literal for int"):
        card.load_line_4p("31 " + DEFAULT_LINE[3:])
    assert card.geo_model == 31 and card.geo_pert == 0

    line = DEFAULT_LINE.replace("  4 0", " 77 1")   # n_terms, reeval
    line = line[:61] + "5" + line[62:70]             # integ_step_mode, then cut at 70
    card = Card4p()
    with pytest.raises(IndexError, match="string index out of range"):
        card.load_line_4p(line)
    assert (card.n_terms, card.reeval, card.integ_step_mode) == (77, 1, 5)
    assert card.step_size_method == 0

    # A slice past the end is empty rather than out of range.
    card = Card4p()
    with pytest.raises(ValueError, match="could not convert string to float: ''"):
        card.load_line_4p(DEFAULT_LINE[:73] + "7")
    assert card.step_size_method == 7


def test_line_can_be_longer_and_padded_with_blanks():
    card = Card4p(DEFAULT_LINE.replace("  4 ", " 7  ").replace("1.04P", "2.54P") + "ignored")
    assert (card.n_terms, card.init_step_size, card.card_type) == (7, 2.5, "4P")
    card.load_line_4p(DEFAULT_LINE.replace("4P", "  "))
    assert card.card_type == "  "


@pytest.mark.parametrize("line, error, message", [
    (None, TypeError, "'NoneType' object is unsliceable"),
    (12, TypeError, "'int' object is unsliceable"),
    (DEFAULT_LINE.encode(), TypeError, "Expected str, got bytes"),
    (list(DEFAULT_LINE), TypeError, "Expected str, got list"),
    ("", ValueError, "invalid literal for int"),
    ("12" + "x" * 78, ValueError, "invalid literal for int"),
])
def test_bad_lines(line, error, message):
    card = Card4p()
    card.geo_model = 77
    with pytest.raises(error, match=message):
        card.load_line_4p(line)
    if error is TypeError:
        assert card.geo_model == 77
    with pytest.raises(error, match=message):
        Card4p(line) if line is not None else Card4p().load_line_4p(line)


def test_str_subclass_line_is_read():
    class Line(str):
        pass
    card = Card4p(Line(DEFAULT_LINE))
    assert type(card.card_type) is str and card.to_line_4p() == DEFAULT_LINE


# ---- properties, arguments, pickling -------------------------------------

def test_properties_convert_and_refuse():
    card = Card4p()
    card.geo_model = 3.7
    card.f10 = True
    assert (card.geo_model, card.f10) == (3, 1)
    card.init_step_size = 2
    assert card.init_step_size == 2.0 and type(card.init_step_size) is float
    with pytest.raises(TypeError, match="an integer is required"):
        card.geo_model = "5"
    with pytest.raises(OverflowError):
        card.ap = 2 ** 31
    with pytest.raises(TypeError):
        card.init_step_size = "1.0"

    class Text(str):
        pass
    with pytest.raises(TypeError, match="Expected str, got Text"):
        card.jpl_file = Text("x")
    text = "shared"
    card.geo_file = text
    assert card.geo_file is text
    for name in INT_FIELDS + ["init_step_size", "reference_offset", "card_type", *OUTSIDE_LINE]:
        with pytest.raises(NotImplementedError, match="__del__"):
            delattr(card, name)
    assert (card.geo_model, card.ap, card.geo_file) == (3, 0, "shared")


@pytest.mark.parametrize("args, kwargs, message", [
    ((DEFAULT_LINE, 1), {}, r"__cinit__\(\) takes at most 1 positional argument \(2 given\)"),
    ((), {"line": DEFAULT_LINE}, "__cinit__\\(\\) got an unexpected keyword argument 'line'"),
    ((DEFAULT_LINE,), {"line_4p": DEFAULT_LINE},
     "__cinit__\\(\\) got multiple values for keyword argument 'line_4p'"),
])
def test_constructor_arguments(args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        Card4p(*args, **kwargs)


def test_methods_take_their_arguments():
    card = Card4p()
    with pytest.raises(TypeError):
        card.load_line_4p(line_4p=DEFAULT_LINE)
    with pytest.raises(TypeError):
        card.to_line_4p(1)


def test_pickling_is_refused():
    with pytest.raises(TypeError, match="no default __reduce__ due to non-trivial __cinit__"):
        pickle.dumps(Card4p())


def test_constructor_compares_with_none_by_equality():
    class LikeNone:
        def __eq__(self, other):
            return other is None
    assert Card4p(LikeNone()).to_line_4p() == DEFAULT_LINE


# ---- subclasses ----------------------------------------------------------

def test_subclass_overrides_run_during_construction():
    calls = []

    class Mine(Card4p):
        card_type = "4X"

        def load_default(self):
            calls.append("default")
            super().load_default()
            self.geo_model = 70

        def load_line_4p(self, line):
            calls.append("line")
            super().load_line_4p(line)

    card = Mine()
    assert calls == ["default"]
    assert card.geo_model == 70 and card.dca_file == " " * 512
    assert card.to_line_4p() == "70" + DEFAULT_LINE[2:78] + "4X"
    Mine(DEFAULT_LINE)
    assert calls == ["default", "line"]


def test_failing_override_fails_construction():
    class Broken(Card4p):
        def load_default(self):
            raise RuntimeError("no defaults")
    with pytest.raises(RuntimeError, match="no defaults"):
        Broken()


def test_slots_dispatch_to_overrides():
    to_line = slot(Card4p, 1, ctypes.py_object, ctypes.c_int)
    load_line = slot(Card4p, 2, ctypes.py_object, ctypes.py_object, ctypes.c_int)

    class Mine(Card4p):
        result = "mine"

        def to_line_4p(self):
            return self.result

        def load_line_4p(self, line):
            self.seen = line

    card = Mine()
    assert to_line(card, 0) == "mine"
    assert to_line(card, 1) == DEFAULT_LINE
    load_line(card, "abc", 0)
    assert card.seen == "abc" and card.geo_model == 12
    Mine.result = None
    assert to_line(card, 0) is None
    Mine.result = b"bytes"
    with pytest.raises(TypeError, match="Expected str, got bytes"):
        to_line(card, 0)
    assert to_line(Card4p(), 0) == DEFAULT_LINE


def test_empty_card_modules():
    import vorn.cards.form_one as one
    import vorn.cards.form_two as two
    for module in (one, two):
        assert {k for k in vars(module) if not k.startswith("__")} == set()
        assert module.__test__ == {}
