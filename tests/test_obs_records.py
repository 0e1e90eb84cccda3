"""Observation records: BaseOb's fields and slots, the fifteen type classes
and the factory entry point CreateObservationFromFields."""
import ctypes
import gc
import pickle
import random
import weakref

import pytest

import support
from vexlib.vector3 import Vector3
from vorn.data import obs
from vorn.data.double_data_buffer import DoubleDataBuffer128
from vorn.data.keys.sighting_tag import ObsKey

I32, F64, PTRF = ctypes.c_int32, ctypes.c_double, ctypes.c_void_p


class Layout(ctypes.Structure):
    """BaseOb as the header publishes it to other modules."""
    _fields_ = [("head", PTRF * 2), ("vtab", PTRF),
                ("sighting_tag", PTRF), ("security_classification", PTRF),
                ("sat_number", I32), ("sen_number", I32), ("time_utc", F64),
                ("el", F64), ("az", F64), ("rng", F64), ("rng_rate", F64),
                ("el_rate", F64), ("az_rate", F64), ("rng_accel", F64),
                ("obs_type", PTRF), ("track_indicator", I32), ("astat", I32),
                ("site_tag", I32), ("spadoc_tag", I32),
                ("pos", PTRF), ("vel", PTRF), ("ext_arr", PTRF)]


def raw(rec):
    return Layout.from_address(id(rec))


MEASURES = ["el", "az", "rng", "rng_rate", "el_rate", "az_rate", "rng_accel"]
OBJECTS = ["sighting_tag", "security_classification", "obs_type", "pos", "vel", "ext_arr"]
ALL_PROPS = {"el", "az", "ra", "dec", "rng", "rng_rate", "el_rate", "az_rate", "rng_accel",
             "pos_efg", "sensor_efg"}
COMMON = ("security_classification", "sat_number", "sen_number", "time_utc",
          "track_indicator", "astat", "site_tag", "spadoc_tag")
COMMON_VALUES = (83, 12345, 211, 25000.5, 3, 1, 2, 4)
V = Vector3()  # the position argument of the cases below

# class, obs_type, arguments after the common ones, {property: value},
# {raw field: value} for the double fields that are set
TYPES = [
    (obs.ObType0, "0", dict(rng_rate=1.5), {}, {"rng_rate": 1.5}),
    (obs.ObType1, "1", dict(el=10.0, az=20.0), {}, {}),
    (obs.ObType2, "2", dict(el=10.0, az=20.0, rng=500.0), {}, {}),
    (obs.ObType3, "3", dict(el=10.0, az=20.0, rng=500.0, rng_rate=1.5), {}, {}),
    (obs.ObType4, "4", dict(el=10.0, az=20.0, rng=500.0, rng_rate=1.5, el_rate=0.25,
                            az_rate=0.5, rng_accel=1.75), {}, {}),
    (obs.ObType5, "5", dict(ra=30.0, dec=-10.0), {}, {"az": 30.0, "el": -10.0}),
    (obs.ObType6, "6", dict(rng=500.0), {}, {}),
    (obs.ObType7, "7", dict(pos=V), {"pos_efg": V}, {}),
    (obs.ObType8, "8", dict(el=10.0, az=20.0, sensor_efg=V, rng=500.0), {}, {}),
    (obs.ObType9, "9", dict(ra=30.0, dec=-10.0, sensor_efg=V, rng=500.0), {},
     {"az": 30.0, "el": -10.0}),
    (obs.ObTypeM, "M", dict(el=10.0, az=20.0, sensor_efg=V, rng=500.0), {}, {}),
]
NOT_IMPLEMENTED = [obs.ObTypeV, obs.ObTypeP, obs.ObType16, obs.ObTypeO]
ALL_CLASSES = [obs.BaseOb] + [t[0] for t in TYPES] + NOT_IMPLEMENTED
type_ids = [t[0].__name__ for t in TYPES]


def expected_props(args, extra):
    props = {k: v for k, v in args.items() if k in ALL_PROPS}
    props.update(extra)
    return props


def expected_raw(args, extra):
    fields = {k: v for k, v in args.items() if k in MEASURES}
    fields.update(extra)
    return {f: fields.get(f, 0.0) for f in MEASURES}


def check_common(rec, values=COMMON_VALUES):
    sec, sat, sen, t, track, astat, site, spadoc = values
    assert rec.security_classification == chr(int(sec))
    assert (rec.sat_number, rec.sen_number, rec.time_utc) == (sat, sen, t)
    assert (rec.track_indicator, rec.astat, rec.site_tag, rec.spadoc_tag) == \
        (track, astat, site, spadoc)


# ---- BaseOb ----------------------------------------------------------------

def test_module_publishes_one_layout_and_table():
    assert obs.__test__ == {}
    assert obs.BaseOb.__basicsize__ == ctypes.sizeof(Layout)
    for cls in ALL_CLASSES:
        assert issubclass(cls, obs.BaseOb) and cls.__basicsize__ == obs.BaseOb.__basicsize__
        assert support.table_address(cls) == support.table_address(obs.BaseOb)


def test_new_record():
    a, b = obs.BaseOb(), obs.BaseOb(1, 2, x=3)
    for rec in (a, b):
        assert (rec.security_classification, rec.obs_type) == ("U", "X")
        check_common(rec, (85, 0, 0, 0.0, 0, 0, 0, 0))
        assert type(rec.time_utc) is float
        assert (rec.sighting_tag.key, rec.sighting_tag.is_loaded) == (-1, False)
        assert type(rec.sighting_tag) is ObsKey
        r = raw(rec)
        assert [getattr(r, f) for f in MEASURES] == [0.0] * 7
        assert r.sighting_tag == id(rec.sighting_tag)
        pos, vel, ext = (ctypes.cast(getattr(r, f), ctypes.py_object).value
                         for f in ("pos", "vel", "ext_arr"))
        assert (type(pos), type(vel), type(ext)) == (Vector3, Vector3, DoubleDataBuffer128)
        assert pos is not vel
        assert not ALL_PROPS & set(dir(rec))
    objs = lambda rec: [getattr(raw(rec), f) for f in ("sighting_tag", "pos", "vel", "ext_arr")]
    assert not set(objs(a)) & set(objs(b))


def test_properties_write_the_published_fields():
    rec = obs.BaseOb()
    rec.sat_number, rec.sen_number, rec.time_utc = 7, -8, 1
    rec.track_indicator, rec.astat, rec.site_tag, rec.spadoc_tag = 3, 4, 5, 6
    text = "abc"
    rec.obs_type = text
    r = raw(rec)
    assert (r.sat_number, r.sen_number, r.time_utc) == (7, -8, 1.0)
    assert rec.time_utc == 1.0 and type(rec.time_utc) is float
    assert (r.track_indicator, r.astat, r.site_tag, r.spadoc_tag) == (3, 4, 5, 6)
    assert r.obs_type == id(text) and rec.obs_type is text
    rec.security_classification = None
    assert rec.security_classification is None


class StrSub(str):
    pass


class Half:
    def __int__(self):
        return 2

    def __float__(self):
        return 0.5


@pytest.mark.parametrize("prop, value, stored", [
    ("sat_number", 2.9, 2), ("sat_number", -2**31, -2**31), ("astat", Half(), 2),
    ("time_utc", 1, 1.0), ("time_utc", Half(), 0.5),
    ("obs_type", None, None), ("obs_type", "abc", "abc"), ("security_classification", "S", "S"),
])
def test_setters_store(prop, value, stored):
    rec = obs.BaseOb()
    setattr(rec, prop, value)
    assert getattr(rec, prop) == stored


@pytest.mark.parametrize("prop, value, error, message", [
    ("sat_number", "7", TypeError, "^an integer is required$"),
    ("sen_number", None, TypeError, "^an integer is required$"),
    ("sat_number", 2**31, OverflowError, None),
    ("spadoc_tag", -2**31 - 1, OverflowError, None),
    ("time_utc", "1.0", TypeError, None),
    ("obs_type", 5, TypeError, "^Expected str, got int$"),
    ("security_classification", StrSub("U"), TypeError, "^Expected str, got StrSub$"),
    ("security_classification", b"U", TypeError, "^Expected str, got bytes$"),
])
def test_failed_assignment_keeps_the_field(prop, value, error, message):
    rec = obs.BaseOb()
    before = getattr(rec, prop)
    with pytest.raises(error, match=message):
        setattr(rec, prop, value)
    assert getattr(rec, prop) == before


def test_delete_and_read_only():
    rec = obs.ObType2(*COMMON_VALUES, 1.0, 2.0, 3.0)
    for prop in ("sat_number", "time_utc", "obs_type", "security_classification", "el", "rng"):
        with pytest.raises(NotImplementedError, match="^__del__$"):
            delattr(rec, prop)
    with pytest.raises(AttributeError):
        rec.sighting_tag = ObsKey()
    with pytest.raises(AttributeError):
        del rec.sighting_tag


# ---- slots -----------------------------------------------------------------

def set_base_data(rec, *args):
    fn = support.slot(obs.BaseOb, 0, ctypes.py_object, ctypes.c_byte, I32, I32, F64,
                      ctypes.c_byte, I32, I32, I32, I32)
    return fn(rec, *args)


def set_sighting_tag(rec, key):
    return support.slot(obs.BaseOb, 1, ctypes.py_object, ctypes.py_object)(rec, key)


class Overriding(obs.ObType2):
    """Methods of the slots' names are never reached through the table."""

    def _set_base_data(self, *args):
        raise AssertionError("reached")

    def set_sighting_tag(self, key):
        raise AssertionError("reached")


@pytest.mark.parametrize("cls", [obs.BaseOb, obs.ObType2, Overriding])
def test_set_base_data_slot(cls):
    rec = cls(*COMMON_VALUES, 1.0, 2.0, 3.0) if cls is not obs.BaseOb else cls()
    key, pos, vel, ext = rec.sighting_tag, *(ctypes.cast(getattr(raw(rec), f), ctypes.py_object)
                                             .value for f in ("pos", "vel", "ext_arr"))
    measures = [getattr(raw(rec), f) for f in MEASURES]
    assert set_base_data(rec, 83, 1, 2, 3.5, 57, 4, 5, 6, 7) is None
    check_common(rec, (83, 1, 2, 3.5, 4, 5, 6, 7))
    assert rec.obs_type == "9"
    assert [getattr(raw(rec), f) for f in MEASURES] == measures
    assert rec.sighting_tag is key
    assert [ctypes.cast(getattr(raw(rec), f), ctypes.py_object).value
            for f in ("pos", "vel", "ext_arr")] == [pos, vel, ext]


def test_set_base_data_stops_at_a_negative_type_code():
    rec = obs.BaseOb()
    with pytest.raises(ValueError):
        set_base_data(rec, 83, 1, 2, 3.5, -1, 4, 5, 6, 7)
    assert (rec.security_classification, rec.sat_number, rec.sen_number, rec.time_utc) == \
        ("S", 1, 2, 3.5)
    assert (rec.obs_type, rec.track_indicator, rec.astat, rec.site_tag, rec.spadoc_tag) == \
        ("X", 0, 0, 0, 0)
    with pytest.raises(ValueError):
        set_base_data(rec, -1, 9, 9, 9.0, 57, 4, 5, 6, 7)
    assert (rec.security_classification, rec.sat_number) == ("S", 1)


@pytest.mark.parametrize("cls", [obs.BaseOb, obs.ObTypeV, Overriding])
def test_set_sighting_tag_slot_shares_the_key(cls):
    rec = cls(*COMMON_VALUES, 1.0, 2.0, 3.0) if cls is Overriding else cls()
    key = ObsKey()
    assert set_sighting_tag(rec, key) is None
    assert rec.sighting_tag is key and raw(rec).sighting_tag == id(key)
    other = object()  # no type test: whatever native code hands over is kept
    set_sighting_tag(rec, other)
    assert rec.sighting_tag is other


# ---- type classes ------------------------------------------------------------

@pytest.mark.parametrize("cls, code, args, extra, raw_extra", TYPES, ids=type_ids)
def test_type_class_by_position_and_keyword(cls, code, args, extra, raw_extra):
    kwargs = dict(zip(COMMON, COMMON_VALUES), **args)
    shuffled = list(kwargs.items())
    random.Random(code).shuffle(shuffled)
    for rec in (cls(*COMMON_VALUES, *args.values()), cls(**dict(shuffled)),
                cls(*COMMON_VALUES[:3], **dict(list(kwargs.items())[3:]))):
        assert type(rec) is cls and rec.obs_type == code
        check_common(rec)
        props = expected_props(args, extra)
        for name, value in props.items():
            assert getattr(rec, name) is value if name.endswith("efg") else \
                getattr(rec, name) == value
        assert not (ALL_PROPS - set(props)) & set(dir(rec))
        assert {f: getattr(raw(rec), f) for f in MEASURES} == expected_raw(args, raw_extra)
        assert (raw(rec).pos == id(V)) == ("pos" in args or "sensor_efg" in args)


def test_type_classes_documented():
    assert obs.ObType1.__doc__.strip() == "Type 1 Observation"
    assert obs.ObType4.__doc__.splitlines()[1] == "rng_accel is not used"
    assert obs.ObType1.el.__doc__ == "elevation in degrees"
    assert obs.ObType2.el.__doc__ == "elevation (deg)"
    assert obs.ObType5.ra.__doc__ == "right-ascension (deg)"
    assert obs.ObType4.rng_accel.__doc__ == "range acceleration (km/s^2)"
    assert obs.ObType7.pos_efg.__doc__.startswith("position XYZ (km)")
    for cls in NOT_IMPLEMENTED:
        assert "Not Implemented" in cls.__doc__


def test_measurement_properties_alias_fields():
    rec = obs.ObType5(85, 1, 2, 25000.0, 4, 0, 0, 0, 30.0, -10.0)
    rec.ra, rec.dec = 31.0, 7
    assert (raw(rec).az, raw(rec).el) == (31.0, 7.0)
    assert type(rec.dec) is float
    with pytest.raises(AttributeError):
        rec.el
    one = obs.ObType1(85, 12345, 211, 25000.5, 3, 0, 0, 0, 10.0, 20.0)
    with pytest.raises(AttributeError):
        one.rng
    with pytest.raises(AttributeError):
        one.rng = 1.0
    two = obs.ObType2(*COMMON_VALUES, 1.0, 2.0, 3.0)
    with pytest.raises(TypeError):
        two.el = "x"
    assert two.el == 1.0


@pytest.mark.parametrize("cls", [obs.ObType8, obs.ObType9, obs.ObTypeM])
def test_optional_range(cls):
    a = cls(*COMMON_VALUES, 1.0, 2.0, V)
    b = cls(*COMMON_VALUES, 1.0, 2.0, V, rng=100.0)
    c = cls(*COMMON_VALUES, 1.0, 2.0, None, 100)
    assert (a.rng, b.rng, c.rng) == (0.0, 100.0, 100.0)
    assert a.obs_type == b.obs_type == cls.__name__[-1]
    assert a.sensor_efg is V and c.sensor_efg is None and raw(c).pos == id(None)


def test_position_is_shared_and_typed():
    v = Vector3()
    rec = obs.ObType7(85, 1, 2, 25000.0, 3, 0, 0, 0, v)
    assert rec.pos_efg is v
    v.x = 5.0
    assert rec.pos_efg.x == 5.0

    class V3(Vector3):
        pass

    m = obs.ObTypeM(*COMMON_VALUES, 1.0, 2.0, v)
    with pytest.raises(TypeError, match=r"^Cannot convert int to vexlib\.vector3\.Vector3$"):
        m.sensor_efg = 5
    assert m.sensor_efg is v
    sub = V3()
    m.sensor_efg = sub
    assert m.sensor_efg is sub
    m.sensor_efg = None
    assert m.sensor_efg is None
    assert obs.ObType7(85, 1, 2, 25000.0, 3, 0, 0, 0, sub).pos_efg is sub


COUNT = "^__cinit__\\(\\) takes {} {} positional arguments? \\({} given\\)$"


@pytest.mark.parametrize("cls, nargs, kwargs, message", [
    (obs.ObType0, 8, {}, COUNT.format("exactly", 9, 8)),
    (obs.ObType0, 10, {}, COUNT.format("exactly", 9, 10)),
    (obs.ObType2, 0, {}, COUNT.format("exactly", 11, 0)),
    (obs.ObType4, 13, {}, COUNT.format("at least", 14, 13)),
    (obs.ObType4, 16, {}, COUNT.format("at most", 15, 16)),
    (obs.ObType8, 10, {}, COUNT.format("at least", 11, 10)),
    (obs.ObTypeM, 13, {}, COUNT.format("at most", 12, 13)),
    (obs.ObType6, 0, {"security_classification": 85}, COUNT.format("exactly", 9, 1)),
    (obs.ObType9, 2, {"time_utc": 1.0, "astat": 0}, COUNT.format("at least", 11, 2)),
    (obs.ObType8, 13, {"rng": 1.0}, COUNT.format("at most", 12, 13)),
    (obs.ObType1, 10, {"rng": 1.0}, "^__cinit__\\(\\) got an unexpected keyword argument 'rng'$"),
    (obs.ObType1, 10, {"el": 1.0},
     "^__cinit__\\(\\) got multiple values for keyword argument 'el'$"),
    (obs.ObType3, 12, {1: 1.0}, "^__cinit__\\(\\) keywords must be strings$"),
])
def test_argument_errors(cls, nargs, kwargs, message):
    args = tuple(range(80, 80 + nargs))
    if all(isinstance(k, str) for k in kwargs):
        with pytest.raises(TypeError, match=message):
            cls(*args, **kwargs)
    # The construction step as Python subclasses reach it, called from C: the
    # interpreter itself would refuse non-string keywords of a Python call.
    call = ctypes.pythonapi.PyObject_Call
    call.restype = ctypes.py_object
    call.argtypes = [ctypes.py_object] * 3
    with pytest.raises(TypeError, match=message):
        call(cls.__new__, (cls, *args), kwargs)


def test_classes_without_constructor_take_anything():
    for cls in NOT_IMPLEMENTED:
        for rec in (cls(), cls(1, 2, x=3), cls(None)):
            assert type(rec) is cls
            assert (rec.obs_type, rec.security_classification) == ("X", "U")


@pytest.mark.parametrize("sec, result", [
    (85.9, "U"), (0, "\x00"), (127, "\x7f"),
    ("U", (TypeError, "^an integer is required$")),
    (None, (TypeError, "^an integer is required$")),
    (128, (OverflowError, "^value too large to convert to char$")),
    (-129, (OverflowError, "^value too large to convert to char$")),
    (2**40, (OverflowError, None)),
    (-1, (ValueError, None)), (-128, (ValueError, None)),
])
def test_security_classification_code(sec, result):
    make = lambda: obs.ObType6(sec, 1, 2, 3.0, 4, 5, 6, 7, 8.0)
    if isinstance(result, str):
        assert make().security_classification == result
    else:
        with pytest.raises(result[0], match=result[1]):
            make()


FLOAT_ERR = "must be real number, not str"
INT_ERR = "^an integer is required$"


@pytest.mark.parametrize("cls, args, error, message", [
    # every number converted before the position is type-tested ...
    (obs.ObType8, (85, 1, 2, "t", 4, 5, 6, 7, 1.0, 2.0, 5), TypeError, FLOAT_ERR),
    (obs.ObType8, (85, 1, 2, 3.0, 4, 5, 6, 7, 1.0, 2.0, 5, "r"), TypeError, FLOAT_ERR),
    (obs.ObType9, (85, 1, 2, 3.0, 4, 5, 6, 7, 1.0, "d", 5), TypeError, FLOAT_ERR),
    (obs.ObType7, (85, 1, 2, 3.0, 4, 5, 6, "s", 5), TypeError, INT_ERR),
    (obs.ObType8, (85, 1, 2, 3.0, 4, 5, 6, 7, 1.0, 2.0, 5, 9.0), TypeError,
     r"^Argument 'sensor_efg' has incorrect type \(expected vexlib\.vector3\.Vector3, got int\)$"),
    (obs.ObType7, (85, 1, 2, 3.0, 4, 5, 6, 7, "v"), TypeError,
     r"^Argument 'pos' has incorrect type \(expected vexlib\.vector3\.Vector3, got str\)$"),
    # ... common ones in order, then the measurements
    (obs.ObType2, (85, 1, 2, "t", "x", 5, 6, 7, 1.0, 2.0, 3.0), TypeError, FLOAT_ERR),
    (obs.ObType2, (85, 1, 2, 3.0, "x", 5, 6, 7, "e", 2.0, 3.0), TypeError, INT_ERR),
    (obs.ObType2, (85, 1, 2**31, 3.0, 4, 5, 6, 7, "e", 2.0, 3.0), OverflowError, None),
    (obs.ObType4, (85, 1, 2, 3.0, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, "a"), TypeError, FLOAT_ERR),
    # the character code is checked only when the record is made: after the rest
    (obs.ObType2, (-1, 1, 2, 3.0, 4, 5, 6, 7, 1.0, 2.0, "r"), TypeError, FLOAT_ERR),
])
def test_conversion_order(cls, args, error, message):
    with pytest.raises(error, match=message):
        cls(*args)


@pytest.mark.parametrize("cls", ALL_CLASSES)
def test_pickling_refused(cls):
    args = next((t[2] for t in TYPES if t[0] is cls), {})
    rec = cls(*COMMON_VALUES, **args)
    with pytest.raises(TypeError, match="^no default __reduce__ due to non-trivial __cinit__$"):
        pickle.dumps(rec)


def test_python_subclasses():
    class Mine(obs.ObType2):
        def __init__(self, *args, tag=None, **kwargs):
            self.tag = tag

    rec = Mine(*COMMON_VALUES, 1.0, 2.0, 3.0)
    assert (rec.obs_type, rec.el, rec.rng) == ("2", 1.0, 3.0)

    class Later(obs.ObTypeO):
        pass

    assert Later(1, y=2).obs_type == "X"

    with pytest.raises(TypeError, match=COUNT.format("exactly", 11, 1)):
        Mine(85)


# ---- factory ---------------------------------------------------------------

FACTORY_ARGS = [ctypes.py_object, ctypes.c_byte, I32, I32] + [F64] * 8 + \
    [ctypes.c_byte, I32, I32, I32, I32, ctypes.py_object, ctypes.py_object, ctypes.py_object]


def factory():
    address, signature = support.capi(obs, "CreateObservationFromFields")
    assert signature == (
        "BaseOb *(ObsKey *, char, int32_t, int32_t, double, double, double, double, double, "
        "double, double, double, char, int32_t, int32_t, int32_t, int32_t, Vector3 *, "
        "Vector3 *, DoubleDataBuffer128 *)")
    return ctypes.PYFUNCTYPE(ctypes.py_object, *FACTORY_ARGS)(address)


def create(obs_type, key=None, sec=83, pos=None, vel=None, ext=None):
    # el_or_dec, az_or_ra, rng, rng_rate, el_rate, az_rate, rng_accel
    measures = (10.0, 200.0, 500.0, 1.5, 0.25, 0.5, 1.75)
    code = obs_type if isinstance(obs_type, int) else ord(obs_type)
    return factory()(key if key is not None else ObsKey(), sec, 12345, 211, 25000.5,
                     *measures, code, 3, 1, 2, 4,
                     Vector3() if pos is None else pos, vel, ext)


# the raw double fields each type fills from the native fields
FACTORY_ROWS = {
    "0": (obs.ObType0, {"rng_rate": 1.5}),
    "1": (obs.ObType1, {"el": 10.0, "az": 200.0}),
    "2": (obs.ObType2, {"el": 10.0, "az": 200.0, "rng": 500.0}),
    "3": (obs.ObType3, {"el": 10.0, "az": 200.0, "rng": 500.0, "rng_rate": 1.5}),
    "4": (obs.ObType4, dict(zip(MEASURES, (10.0, 200.0, 500.0, 1.5, 0.25, 0.5, 1.75)))),
    "5": (obs.ObType5, {"el": 10.0, "az": 200.0}),
    "6": (obs.ObType6, {"rng": 500.0}),
    "7": (obs.ObType7, {}),
    "8": (obs.ObType8, {"el": 10.0, "az": 200.0, "rng": 500.0}),
    "9": (obs.ObType9, {"el": 10.0, "az": 200.0, "rng": 500.0}),
    "M": (obs.ObTypeM, {"el": 10.0, "az": 200.0, "rng": 500.0}),
}


@pytest.mark.parametrize("code", FACTORY_ROWS)
def test_factory_builds_the_type(code):
    cls, fields = FACTORY_ROWS[code]
    key, pos, vel, ext = ObsKey(), Vector3(), Vector3(), DoubleDataBuffer128()
    key.set_key_and_verify(42)
    rec = create(code, key, pos=pos, vel=vel, ext=ext)
    assert type(rec) is cls and rec.obs_type == code
    check_common(rec)
    assert rec.sighting_tag is key and (key.key, key.is_loaded) == (42, True)
    assert {f: getattr(raw(rec), f) for f in MEASURES} == {f: fields.get(f, 0.0) for f in MEASURES}
    takes_pos = code in "789M"
    assert (raw(rec).pos == id(pos)) == takes_pos
    assert raw(rec).vel not in (id(vel), id(None)) and raw(rec).ext_arr != id(ext)
    if code in "59":
        assert (rec.ra, rec.dec) == (200.0, 10.0)


def test_factory_ignores_velocity_and_extra_array():
    for bad in (None, 5, "x"):
        assert type(create("2", vel=bad, ext=bad)) is obs.ObType2


@pytest.mark.parametrize("code, shown", [("V", 86), ("m", 109), ("A", 65), (200, -56),
                                         ("P", 80), ("O", 79), (0, 0)])
def test_factory_unsupported_type(code, shown):
    with pytest.raises(Exception) as info:
        create(code)
    assert type(info.value) is Exception
    assert str(info.value) == f"VORN: Observation Type: {shown} is not supported"


def test_factory_constructor_errors_propagate():
    with pytest.raises(ValueError):
        create("2", sec=-1)
    assert create("2", sec=85).security_classification == "U"


def test_factory_uses_the_module_own_classes(monkeypatch):
    own = obs.ObType2
    monkeypatch.setattr(obs, "ObType2", obs.ObType3)
    assert type(create("2")) is own


# ---- garbage collection ----------------------------------------------------

def test_collector_clears_objects_but_not_text():
    rec = obs.ObType2(*COMMON_VALUES, 1.0, 2.0, 3.0)
    text = rec.obs_type
    support.tp_clear(rec)
    assert rec.sighting_tag is None
    r = raw(rec)
    assert r.pos == r.vel == r.ext_arr == id(None)
    assert rec.obs_type is text and rec.security_classification == "S"


@pytest.mark.parametrize("cls, code, args, extra, raw_extra", TYPES, ids=type_ids)
def test_collector_visits_each_object_once(cls, code, args, extra, raw_extra):
    rec = cls(*COMMON_VALUES, **args)
    r = raw(rec)
    assert sorted(map(id, gc.get_referents(rec))) == sorted([r.sighting_tag, r.pos, r.vel,
                                                             r.ext_arr])


def test_cycles_through_the_record_are_collected():
    class Key(ObsKey):
        pass

    class Position(Vector3):
        pass

    key, pos = Key(), Position()
    rec = obs.ObType7(*COMMON_VALUES, pos)
    set_sighting_tag(rec, key)
    key.record = pos.record = rec
    probes = [weakref.ref(key), weakref.ref(pos)]
    del key, pos, rec
    gc.collect()
    assert [p() for p in probes] == [None, None]
