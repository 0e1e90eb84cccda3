"""Pass and field-of-view lists: a buffer a native call fills through to_ptr,
and the element records their build slot makes, one per row."""
import ctypes
import inspect
import pickle
import sys

import pytest

import support
from support import HEAD, PTR, slot, table_address, tp_clear, unraisable
from vorn.data.fov.aimpoint_list import FovTarget, FovTargetList
from vorn.data.fov.emitter_list import FovSource, FovSourceList
from vorn.data.fov.transit_window_list import FovEntryMinExitTime, FovEntryMinExitTimeList
from vorn.data.lamod.pass_event_list import RiseCulmSetList, RiseCulmSetTime

# list class, element class, list property, fields, (to_ptr, build) slots, columns
SIZED = [
    (RiseCulmSetList, RiseCulmSetTime, "rise_culm_set_times",
     ("rise_tai", "culm_tai", "set_tai"), (0, 1)),
    (FovEntryMinExitTimeList, FovEntryMinExitTime, "fov_eme_dat",
     ("entry_time", "minimum_time", "exit_time"), (1, 0)),
]
FIXED = [
    (FovSourceList, FovSource, "fov_source",
     ("id", "type", "elem1", "elem2", "elem3", "elem4", "size"), (1, 0)),
    (FovTargetList, FovTarget, "fov_target",
     ("id", "type", "elem1", "elem2", "elem3", "size"), (1, 0)),
]
ALL = SIZED + FIXED
ids = [c[0].__name__ for c in ALL]


def to_ptr(lst, slots):
    return slot(type(lst), slots[0], ctypes.c_void_p)(lst)


def build(lst, slots):
    return slot(type(lst), slots[1], ctypes.py_object)(lst)


@pytest.mark.parametrize("cls, elem, prop, fields, slots", ALL, ids=ids)
def test_table_describes_its_slots(cls, elem, prop, fields, slots):
    described = support.slots(cls)
    assert len(described) == 2
    assert described[slots[0]] == ("to_ptr", "raw", (), False)
    assert described[slots[1]] == (f"_build_{prop}", "obj", (), False)
    assert str(inspect.signature(cls)) == ("(size)" if (cls, elem, prop, fields, slots) in SIZED
                                           else "(*args, **kwargs)")  # taken and ignored


def make(cls):
    return cls(2) if cls in (RiseCulmSetList, FovEntryMinExitTimeList) else cls()


@pytest.mark.parametrize("cls, elem, prop, fields, slots", ALL, ids=ids)
def test_fill_then_build_in_row_order_appending(cls, elem, prop, fields, slots):
    assert sys.modules[cls.__module__].__test__ == {}
    assert table_address(cls) and cls.__basicsize__ >= HEAD + PTR + 3 * 8 + PTR
    lst = make(cls)
    items = getattr(lst, prop)
    assert items == [] and getattr(lst, prop) is items
    rows, cols = (2, 3) if (cls, elem, prop, fields, slots) in SIZED else (128, 8)
    cells = (ctypes.c_double * (rows * cols)).from_address(to_ptr(lst, slots))
    assert list(cells) == [0.0] * (rows * cols)        # zero-filled when new
    cells[:] = [float(i + 1) for i in range(rows * cols)]
    assert build(lst, slots) is None
    assert len(items) == rows and all(type(e) is elem for e in items)
    for r, e in enumerate(items[:2]):
        # Fields are the row's leading columns, size included.
        assert [getattr(e, f) for f in fields] == [float(r * cols + c + 1) for c in range(len(fields))]
    # Elements are copies: refilling does not change them; building again appends.
    cells[0] = -1.0
    assert getattr(items[0], fields[0]) == 1.0
    build(lst, slots)
    assert len(items) == 2 * rows and getattr(items[rows], fields[0]) == -1.0
    items.append("mine")
    assert getattr(lst, prop)[-1] == "mine"


@pytest.mark.parametrize("cls, elem, prop, fields, slots", ALL, ids=ids)
def test_elements(cls, elem, prop, fields, slots):
    n = len(fields)
    e = elem(*range(1, n + 1))
    assert [getattr(e, f) for f in fields] == [float(i) for i in range(1, n + 1)]
    assert all(type(getattr(e, f)) is float for f in fields)
    assert elem.__basicsize__ == HEAD + 8 * n
    with pytest.raises(TypeError, match=rf"^__cinit__\(\) takes exactly {n} positional "
                                        rf"arguments \(2 given\)$"):
        elem(1, 2)
    with pytest.raises(TypeError, match=rf"takes exactly {n} positional arguments \({n + 1} given\)"):
        elem(*range(n + 1))
    with pytest.raises(TypeError, match="must be real number"):
        elem(*(["x"] + list(range(n - 1))))
    with pytest.raises(AttributeError):
        setattr(e, fields[0], 1.0)
    for obj in (e, make(cls)):
        with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
            pickle.dumps(obj)


@pytest.mark.parametrize("call, expected", [
    (lambda: FovSource(size=7, id=1, type=2, elem1=3, elem2=4, elem3=5, elem4=6),
     FovSource(1, 2, 3, 4, 5, 6, 7)),
    (lambda: FovEntryMinExitTime(exit=3, entry=1, min=2), FovEntryMinExitTime(1, 2, 3)),
    (lambda: RiseCulmSetTime(set_tai=3, rise_tai=1, culm_tai=2), RiseCulmSetTime(1, 2, 3)),
])
def test_elements_by_keyword(call, expected):
    got = call()
    names = [n for n in dir(type(got)) if not n.startswith("_")]
    assert [getattr(got, n) for n in names] == [getattr(expected, n) for n in names]


def test_element_keyword_errors():
    # The missing arguments are reported before the unknown keywords.
    with pytest.raises(TypeError, match=r"takes exactly 3 positional arguments \(0 given\)"):
        FovEntryMinExitTime(entry_time=1, minimum_time=2, exit_time=3)
    with pytest.raises(TypeError, match="unexpected keyword argument 'minimum'"):
        FovEntryMinExitTime(1, 2, 3, minimum=2)
    with pytest.raises(TypeError, match="multiple values for keyword argument 'rise_tai'"):
        RiseCulmSetTime(1, 2, 3, rise_tai=1)


@pytest.mark.parametrize("cls, prop, slots", [(c[0], c[2], c[4]) for c in SIZED], ids=ids[:2])
def test_sized_list_construction(cls, prop, slots):
    filled = cls(size=2.7)                   # truncates to 2 rows
    (ctypes.c_double * 6).from_address(to_ptr(filled, slots))[:] = range(6)
    build(filled, slots)
    assert [len(getattr(filled, prop)), type(cls(3))] == [2, cls]
    with pytest.raises(TypeError, match=r"^__cinit__\(\) takes exactly 1 positional argument "
                                        r"\(0 given\)$"):
        cls()
    with pytest.raises(TypeError, match=r"takes exactly 1 positional argument \(2 given\)"):
        cls(1, 2)
    with pytest.raises(TypeError, match="^an integer is required$"):
        cls("3")
    with pytest.raises(OverflowError):
        cls(2**31)
    with pytest.raises(ValueError, match=r"^Invalid shape in axis 0: -1\.$"):
        cls(-1)


@pytest.mark.parametrize("cls, prop, slots", [(c[0], c[2], c[4]) for c in SIZED], ids=ids[:2])
def test_empty_list_has_no_buffer(cls, prop, slots, capsys):
    lst = cls(0)
    with unraisable() as seen:
        assert to_ptr(lst, slots) is None
    assert len(seen) == 1
    assert seen[0].exc_type is AttributeError
    assert str(seen[0].exc_value) == "Memoryview is not initialized"
    assert seen[0].object == f"{cls.__module__}.{cls.__name__}.to_ptr"
    assert "Memoryview is not initialized" in capsys.readouterr().err
    with pytest.raises(AttributeError, match="^Memoryview is not initialized$"):
        build(lst, slots)
    assert getattr(lst, prop) == []


@pytest.mark.parametrize("cls, elem, prop, fields, slots", ALL, ids=ids)
def test_list_cleared_by_collector(cls, elem, prop, fields, slots):
    lst = make(cls)
    address = to_ptr(lst, slots)
    tp_clear(lst)
    assert getattr(lst, prop) is None
    assert to_ptr(lst, slots) == address           # the buffer stays with the list
    with pytest.raises(AttributeError, match="^'NoneType' object has no attribute 'append'$"):
        build(lst, slots)


def test_fixed_lists_ignore_arguments():
    assert FovSourceList(1, x=2).fov_source == [] and FovTargetList(5).fov_target == []
