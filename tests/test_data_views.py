"""Records that native calls read or fill through data_ptr, and the typed
views over their inline arrays: integer buffers, range/azimuth/elevation,
concurrent-view options and look results."""
import ctypes
import gc
import pickle
import sys

import pytest

from support import HEAD, PTR, field, slot, table_address, tp_clear
from vorn.data.astro_func.slant_bearing_array import RngAzElArray
from vorn.data.integer_block import IntDataBuffer200, IntDataBuffer256
from vorn.data.lamod.gaze_look import LamodLook
from vorn.data.lamod.joint_view_options import ConcurrentViewOptions
from vorn.data.pos_vel_llh import PosVelLLH


def data_ptr(obj):
    return slot(type(obj), 0, ctypes.c_void_p)(obj)


# class, offset of the data_ptr address past the table pointer, element type, count, size
LAYOUTS = [
    (IntDataBuffer200, 0, ctypes.c_int32, 200, HEAD + PTR + 800),
    (IntDataBuffer256, 0, ctypes.c_int32, 256, HEAD + PTR + 1024),
    (RngAzElArray, 0, ctypes.c_double, 6, HEAD + PTR + 48),
    (ConcurrentViewOptions, 4, ctypes.c_int32, 3, HEAD + PTR + 16),
    (LamodLook, 8, ctypes.c_double, 6, HEAD + PTR + 8 + 48 + 2 * PTR),
]


@pytest.mark.parametrize("cls, offset, ctype, count, size", LAYOUTS,
                         ids=[c[0].__name__ for c in LAYOUTS])
def test_layout_table_and_refusals(cls, offset, ctype, count, size):
    assert cls.__basicsize__ == size
    assert sys.modules[cls.__module__].__test__ == {}
    assert table_address(cls)
    a, b = cls(), cls()
    assert data_ptr(a) == id(a) + HEAD + PTR + offset
    cells = (ctype * count).from_address(data_ptr(a))
    assert list(cells) == [0] * count
    cells[count - 1] = 5
    assert (ctype * count).from_address(data_ptr(b))[count - 1] == 0   # no shared storage
    if cls is not RngAzElArray:
        assert type(cls(7, "x", y=1)) is cls    # arguments ignored
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(a)


def test_integer_buffer_data_view():
    buf = IntDataBuffer200(7)
    assert IntDataBuffer200.__doc__.startswith("Array of 200 integers")
    assert IntDataBuffer256.data.__doc__ == "Data array of 256 integers"
    assert len(IntDataBuffer256().data) == 256
    v = buf.data
    assert (len(v), v.shape, v.ndim, v.itemsize, v.nbytes) == (200, (200,), 1, 4, 800)
    m = memoryview(v)
    assert (m.format, m.itemsize, m.readonly, m.contiguous) == ("i", 4, False, True)
    buf.data[5] = 12
    buf.data[199] = 3
    assert buf.data[5] == 12 and v[5] == 12 and buf.data[-1] == 3
    with pytest.raises(IndexError):
        buf.data[200]
    with pytest.raises(IndexError):
        buf.data[200] = 1
    with pytest.raises(AttributeError):
        buf.data = None
    with pytest.raises(AttributeError):
        del buf.data


@pytest.mark.parametrize("value, stored, error", [
    (2.7, 2, None),
    (-2.7, -2, None),
    (True, 1, None),
    (2**31 - 1, 2**31 - 1, None),
    (-2**31, -2**31, None),
    (2**31, None, OverflowError),
    (-2**31 - 1, None, OverflowError),
    ("a", None, TypeError),
    (None, None, TypeError),
])
def test_int_view_and_setter_writes_convert_alike(value, stored, error):
    buf, opts = IntDataBuffer200(), ConcurrentViewOptions()
    buf.data[0] = opts.sensor1 = opts.view_option = -9
    targets = [
        (lambda v: buf.data.__setitem__(0, v), lambda: buf.data[0]),
        (lambda v: opts.sensors.__setitem__(0, v), lambda: opts.sensor1),
        (lambda v: setattr(opts, "sensor1", v), lambda: opts.sensors[0]),
        (lambda v: setattr(opts, "view_option", v), lambda: opts.view_option),
    ]
    for write, read in targets:
        if error:
            with pytest.raises(error):
                write(value)
            assert read() == -9
        else:
            write(value)
            assert read() == stored
    if error is TypeError and value == "a":
        with pytest.raises(TypeError, match="^an integer is required$"):
            opts.sensor2 = "7"


def test_view_outlives_its_record():
    v = IntDataBuffer256().data
    w = ConcurrentViewOptions().sensors[1:]
    d = LamodLook().look_array
    gc.collect()
    IntDataBuffer256(), ConcurrentViewOptions(), LamodLook()   # reuse freed memory if any
    v[3] = 4
    w[0] = 6
    d[2] = 1.5
    assert (v[3], list(v[:3]), list(w), d[2]) == (4, [0, 0, 0], [6, 0], 1.5)


def test_concurrent_view_options():
    opts = ConcurrentViewOptions()
    assert (opts.view_option, opts.sensor1, opts.sensor2, opts.sensor3) == (0, 0, 0, 0)
    before = opts.sensors
    opts.sensor2 = 7
    opts.sensors[2] = 9
    assert (opts.sensors[1], opts.sensor3, list(before)) == (7, 9, [0, 7, 9])
    opts.view_option = 9
    assert opts.view_option == 9
    assert field(opts, HEAD + PTR, ctypes.c_int32).value == 9
    assert opts.sensors.shape == (3,) and memoryview(opts.sensors).format == "i"
    assert ConcurrentViewOptions.view_option.__doc__.startswith("The view option 0-4\n0 = normal")
    with pytest.raises(AttributeError):
        opts.sensors = None
    with pytest.raises(NotImplementedError, match="^__del__$"):
        del opts.view_option


def test_rng_az_el_array():
    r = RngAzElArray(1, 2, 3)
    assert (r.rng, r.az, r.el, r.rng_rate, r.az_rate, r.el_rate) == (1.0, 2.0, 3.0, 0, 0, 0)
    assert [RngAzElArray(el=5).__getattribute__(n) for n in ("rng", "el")] == [0.0, 5.0]
    r.az_rate = 0.25
    cells = (ctypes.c_double * 6).from_address(data_ptr(r))
    assert cells[4] == 0.25
    cells[0] = 9.5
    assert r.rng == 9.5
    with pytest.raises(NotImplementedError, match="^__del__$"):
        del r.rng
    with pytest.raises(TypeError):
        r.el = "x"
    assert r.el == 3.0
    assert RngAzElArray.rng_rate.__doc__ == "Range rate in km/s"


@pytest.mark.parametrize("args, kwargs, message", [
    ((1, 2, 3, 4, 5, 6, 7), {},
     r"^__cinit__\(\) takes at most 6 positional arguments \(7 given\)$"),
    ((1,), {"rng": 2}, r"^__cinit__\(\) got multiple values for keyword argument 'rng'$"),
    ((), {"range": 2}, r"^__cinit__\(\) got an unexpected keyword argument 'range'$"),
    ((1, "x"), {}, "must be real number"),
])
def test_rng_az_el_array_errors(args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        RngAzElArray(*args, **kwargs)


def test_look_result():
    look = LamodLook(1, 2, x=3)
    assert look.look_code == -1 and list(look.look_array) == [0.0] * 6
    assert type(look.sen_elts) is PosVelLLH and look.sen_elts is not look.sat_elts
    assert look.sen_elts is look.sen_elts and LamodLook().sen_elts is not look.sen_elts
    early = look.look_array
    look.el = 10
    look.look_array[3] = 45.5
    assert (look.el, look.look_array[2], look.az, early[3]) == (10.0, 10.0, 45.5, 45.5)
    assert look.look_array.shape == (6,) and memoryview(look.look_array).format == "d"
    with pytest.raises(IndexError):
        look.look_array[6]
    # What the look-angle service writes: the code as a field, the values
    # through data_ptr.
    field(look, HEAD + PTR, ctypes.c_int32).value = 2
    (ctypes.c_double * 6).from_address(data_ptr(look))[:] = [1, 2, 3, 4, 5, 6]
    assert look.look_code == 2
    assert [look.time_utc, look.time_mse, look.el, look.az, look.rng, look.rng_rate] == \
        [1, 2, 3, 4, 5, 6]
    assert field(look, HEAD + PTR + 56, ctypes.py_object).value is look.sen_elts
    for name in ("look_code", "look_array", "sen_elts", "sat_elts"):
        with pytest.raises(AttributeError):
            setattr(look, name, None)
    with pytest.raises(NotImplementedError, match="^__del__$"):
        del look.rng
    assert LamodLook.rng_rate.__doc__ == "Range Rate (rng_rate) in km/sec"


def test_look_result_cleared_by_collector_reads_none():
    look = LamodLook()
    tp_clear(look)
    assert look.sen_elts is None and look.sat_elts is None
