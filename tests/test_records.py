"""Records that native calls fill in place (double buffers, LLH, PosVelLLH,
association multipliers) and the typed views over their storage."""
import ctypes
import copy
import gc
import pickle
import struct
import sys
import weakref

import numpy as np
import pytest

from support import HEAD, PTR, slot, table_address
from vorn.data import double_data_buffer as ddb
from vorn.data.llh import LLH
from vorn.data.pos_vel_llh import PosVelLLH
from vorn.data.rotas.association_multiplier_array import AssociationMultiplierArray

# class, element type, element count
RECORDS = [
    *[(getattr(ddb, f"DoubleDataBuffer{n}"), ctypes.c_double, n)
      for n in (100, 128, 200, 256, 512, 1000)],
    (LLH, ctypes.c_double, 3),
    (PosVelLLH, ctypes.c_double, 9),
    (AssociationMultiplierArray, ctypes.c_int32, 12),
]
ids = [cls.__name__ for cls, _, _ in RECORDS]


@pytest.mark.parametrize("cls", [cls for cls, _, _ in RECORDS], ids=ids)
def test_records_refuse_pickling(cls):
    rec = cls()
    for attempt in (lambda: pickle.dumps(rec), lambda: copy.copy(rec), lambda: rec.__setstate__(())):
        with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
            attempt()


def storage(obj, ctype, count):
    """The record's elements, through the address its data_ptr slot gives."""
    address = slot(type(obj), 0, ctypes.c_void_p)(obj)
    assert address == id(obj) + HEAD + PTR
    return (ctype * count).from_address(address)


@pytest.mark.parametrize("cls, ctype, count", RECORDS, ids=ids)
def test_data_ptr_written_natively_reads_back_in_field_order(cls, ctype, count):
    rec = cls()
    assert sys.modules[cls.__module__].__test__ == {}
    assert cls.__basicsize__ == HEAD + PTR + count * ctypes.sizeof(ctype)
    assert table_address(cls)
    cells = storage(rec, ctype, count)
    assert list(cells) == [0] * count            # zero-filled when new
    values = [i * 3 - 7 for i in range(count)]
    cells[:] = values
    assert list(rec.data) == values
    assert rec.data.format == ("i" if ctype is ctypes.c_int32 else "d")


@pytest.mark.parametrize("cls", [cls for cls, _, _ in RECORDS if cls is not LLH],
                         ids=[i for i in ids if i != "LLH"])
def test_construction_takes_no_arguments_and_ignores_any(cls):
    assert type(cls(1, "two", three=3)) is cls
    assert cls() is not cls()


def test_llh_fields_in_order():
    rec = LLH(10.5, -20, 0.25)
    assert (rec.latitude, rec.longitude, rec.height) == (10.5, -20.0, 0.25)
    cells = storage(rec, ctypes.c_double, 3)
    assert list(cells) == [10.5, -20.0, 0.25]
    cells[:] = [1.0, 2.0, 3.0]
    assert (rec.latitude, rec.longitude, rec.height) == (1.0, 2.0, 3.0)
    rec.height = 7
    assert list(rec.data) == [1.0, 2.0, 7.0]
    assert LLH(height=2).height == 2.0 and LLH().latitude == 0.0


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((1, 2, 3, 4), {}, TypeError,
     r"__cinit__\(\) takes at most 3 positional arguments \(4 given\)"),
    ((), {"lat": 1}, TypeError, r"__cinit__\(\) got an unexpected keyword argument 'lat'"),
    (("1",), {}, TypeError, "must be real number, not str"),
])
def test_llh_construction_errors(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        LLH(*args, **kwargs)


def test_llh_field_errors_leave_it_unchanged():
    rec = LLH(1, 2, 3)
    with pytest.raises(TypeError):
        rec.latitude = "north"
    with pytest.raises(NotImplementedError, match="__del__"):
        del rec.height
    assert list(rec.data) == [1.0, 2.0, 3.0]


# ---- typed views ---------------------------------------------------------------

@pytest.fixture
def pv():
    """A PosVelLLH holding 0.0 .. 8.0."""
    rec = PosVelLLH()
    storage(rec, ctypes.c_double, 9)[:] = [float(i) for i in range(9)]
    return rec


@pytest.fixture
def amul():
    """An AssociationMultiplierArray holding 0 .. 11."""
    rec = AssociationMultiplierArray()
    storage(rec, ctypes.c_int32, 12)[:] = list(range(12))
    return rec


def test_view_attributes(pv, amul):
    d, i = pv.data, amul.data
    assert (len(d), d.shape, d.ndim, d.itemsize, d.nbytes, d.format) == (9, (9,), 1, 8, 72, "d")
    assert (len(i), i.shape, i.ndim, i.itemsize, i.nbytes, i.format) == (12, (12,), 1, 4, 48, "i")
    assert pv.data is not pv.data                # a new view on every access
    assert type(d) is type(i)                    # one view class for every record


def test_view_indexing(pv):
    d = pv.data
    assert (d[0], d[8], d[-1], d[-9]) == (0.0, 8.0, 8.0, 0.0)
    assert list(d) == [float(i) for i in range(9)]
    for bad in (9, -10, 2**70):
        with pytest.raises(IndexError):
            d[bad]
    with pytest.raises(TypeError, match="view indices must be integers or slices, not float"):
        d[1.0]


@pytest.mark.parametrize("key", [
    slice(2, 5), slice(None, None, 2), slice(None, None, -1), slice(7, 1, -3),
    slice(-3, None), slice(5, 2), slice(100, 200), slice(None, None, 2**62),
])
def test_view_slices_match_list_slices(pv, key):
    expected = [float(i) for i in range(9)][key]
    s = pv.data[key]
    assert list(s) == expected and len(s) == len(expected)
    assert s.shape == (len(expected),) and s.nbytes == 8 * len(expected)
    assert list(memoryview(s)) == expected
    assert np.asarray(s).tolist() == expected


def test_slices_share_the_record_storage(pv):
    s = pv.data[1::3]                            # elements 1, 4, 7
    s[1] = 40
    ss = s[::-1]                                 # 7, 4, 1
    ss[0] = 70
    assert list(pv.data) == [0, 1, 2, 3, 40, 5, 6, 70, 8]
    np.asarray(pv.data[6:])[:] = -1
    assert list(pv.data)[6:] == [-1, -1, -1]


@pytest.mark.parametrize("value, expected", [(3, 3.0), (2.5, 2.5), (True, 1.0),
                                             (np.float32(0.5), 0.5)])
def test_double_view_writes_convert(pv, value, expected):
    pv.data[-1] = value
    assert pv.data[8] == expected


@pytest.mark.parametrize("value, expected", [(7, 7), (-2.9, -2), (2**31 - 1, 2**31 - 1),
                                             (-2**31, -2**31), (np.int64(5), 5)])
def test_int_view_writes_convert(amul, value, expected):
    amul.data[0] = value
    assert amul.data[0] == expected


@pytest.mark.parametrize("view, key, value, error, message", [
    ("d", 0, "1.5", TypeError, "must be real number, not str"),
    ("d", 0, None, TypeError, "must be real number, not NoneType"),
    ("i", 0, "3", TypeError, "an integer is required"),
    ("i", 0, 2**31, OverflowError, "value too large to convert to int32_t"),
    ("i", 0, -2**31 - 1, OverflowError, "value too large to convert to int32_t"),
    ("i", 12, 1, IndexError, "view index out of range"),
    ("d", slice(0, 2), [1, 2], TypeError, "view slices cannot be assigned: write the elements"),
])
def test_view_write_errors_leave_the_storage(pv, amul, view, key, value, error, message):
    rec = pv if view == "d" else amul
    before = list(rec.data)
    with pytest.raises(error) as e:
        rec.data[key] = value
    assert str(e.value) == message
    assert list(rec.data) == before


def test_view_elements_cannot_be_deleted(amul):
    with pytest.raises(TypeError, match="view elements cannot be deleted"):
        del amul.data[0]


def test_buffer_protocol(pv, amul):
    m = memoryview(pv.data)
    assert (m.format, m.itemsize, m.shape, m.strides, m.readonly) == ("d", 8, (9,), (8,), False)
    m[2] = 20.0
    assert pv.data[2] == 20.0
    a = np.frombuffer(amul.data, dtype=np.int32)
    assert a.tolist() == list(range(12))
    a[3] = -3
    assert amul.data[3] == -3
    rev = memoryview(pv.data[::-2])
    assert rev.strides == (-16,) and rev.tolist() == [8.0, 6.0, 4.0, 20.0, 0.0]


def test_noncontiguous_view_refuses_a_contiguous_buffer(pv):
    assert bytes(pv.data[::2]) == struct.pack("5d", 0, 2, 4, 6, 8)   # strided consumers copy
    # A consumer asking for plain bytes (no strides) would read past the array.
    py_buffer = ctypes.create_string_buffer(256)
    get, release = ctypes.pythonapi.PyObject_GetBuffer, ctypes.pythonapi.PyBuffer_Release
    get.argtypes = [ctypes.py_object, ctypes.c_void_p, ctypes.c_int]
    release.argtypes = [ctypes.c_void_p]
    with pytest.raises(BufferError, match="view is not contiguous"):
        get(pv.data[::2], py_buffer, 0)
    assert get(pv.data[2:4], py_buffer, 0) == 0
    release(py_buffer)


def test_view_keeps_its_record_alive():
    rec = AssociationMultiplierArray()
    view = rec.data
    view[0] = 11
    del rec
    gc.collect()
    buf = memoryview(view[::-1])
    del view
    gc.collect()
    [AssociationMultiplierArray() for _ in range(100)]  # reuse freed memory, if any was freed
    assert buf[-1] == 11 and buf.tolist() == [0] * 11 + [11]


def test_record_holding_its_own_view_is_collected():
    class Kept(LLH):
        pass

    rec = Kept(1, 2, 3)
    rec.view = rec.data                          # a cycle through the view
    gone = weakref.ref(rec)
    del rec
    gc.collect()
    assert gone() is None
