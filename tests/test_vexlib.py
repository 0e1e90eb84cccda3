"""The vector package: Vector3 arithmetic, its method table and override
dispatch, Matrix4 and its rotation factories, and the least-form classes."""
import ctypes
import importlib
import math

import pytest

from support import HEAD, PTR, slot, table_address
from vexlib.matrix4 import Matrix4
from vexlib.vector3 import Vector3

V3 = "vexlib.vector3.Vector3"


def xyz(v):
    return (v.x, v.y, v.z)


def counting_matrix():
    """m[i] = i + 1, so every element shows where it was used."""
    m = Matrix4()
    for i in range(16):
        m.m[i] = i + 1
    return m


# ---- construction and fields ---------------------------------------------

def test_construction():
    assert xyz(Vector3()) == (0.0, 0.0, 0.0)
    assert Vector3() is not Vector3()
    assert xyz(Vector3(1, 2.5, -3)) == (1.0, 2.5, -3.0)
    assert xyz(Vector3(1, z=3)) == (1.0, 0.0, 3.0)


@pytest.mark.parametrize("args, kwargs, message", [
    ((1, 2, 3, 4), {}, "__cinit__() takes at most 3 positional arguments (4 given)"),
    ((1,), {"x": 2}, "__cinit__() got multiple values for keyword argument 'x'"),
    ((), {"w": 2}, "__cinit__() got an unexpected keyword argument 'w'"),
    (("1", 2, 3), {}, "must be real number, not str"),
])
def test_construction_errors(args, kwargs, message):
    with pytest.raises(TypeError, match=message.replace("(", r"\(").replace(")", r"\)")):
        Vector3(*args, **kwargs)


def test_fields_convert_and_refuse_deletion():
    v = Vector3(1, 2, 3)
    v.x, v.y = 7, 2.5
    assert xyz(v) == (7.0, 2.5, 3.0)
    with pytest.raises(TypeError):
        v.z = "4"
    with pytest.raises(NotImplementedError, match="__del__"):
        del v.x
    assert xyz(v) == (7.0, 2.5, 3.0)


# ---- arithmetic ----------------------------------------------------------

A = (1.0, 2.0, 3.0)
B = (4.0, -5.0, 6.0)
S14 = math.sqrt(14)


@pytest.mark.parametrize("method, arg, expected", [
    ("dot", "b", 12.0),
    ("magnitude", None, S14),
    ("magnitude_squared", None, 14.0),
    ("normalize", None, (1 / S14, 2 / S14, 3 / S14)),
    ("add", "b", (5.0, -3.0, 9.0)),
    ("subtract", "b", (-3.0, 7.0, -3.0)),
    ("scale", 2, (2.0, 4.0, 6.0)),
    ("cross", "b", (27.0, 6.0, -13.0)),
    ("negate", None, (-1.0, -2.0, -3.0)),
    ("distance", "b", math.sqrt(67)),
    ("angle", "b", math.acos(12 / (S14 * math.sqrt(77)))),
    ("copy", None, A),
    ("transform", "m", (38.0, 44.0, 50.0)),
    ("transform_point", "m", (51.0, 58.0, 65.0)),
    ("divide", 2, (0.5, 1.0, 1.5)),
])
def test_operations_against_hand_values(method, arg, expected):
    a, b = Vector3(*A), Vector3(*B)
    operand = {"b": b, "m": counting_matrix(), None: None}.get(arg, arg)
    r = getattr(a, method)() if arg is None else getattr(a, method)(operand)
    if isinstance(expected, tuple):
        assert type(r) is Vector3 and r is not a
        assert xyz(r) == pytest.approx(expected, rel=1e-15)
    else:
        assert r == pytest.approx(expected, rel=1e-15)
    assert xyz(a) == A and xyz(b) == B


def test_angle_is_accurate_for_nearly_parallel_vectors():
    assert Vector3(1, 0, 0).angle(Vector3(1, 1e-9, 0)) == pytest.approx(1e-9, rel=1e-12)
    assert Vector3(1, 0, 0).angle(Vector3(-1, 0, 0)) == math.pi


@pytest.mark.parametrize("call, error, message", [
    (lambda v: v.add(None), TypeError,
     f"Argument 'other' has incorrect type (expected {V3}, got NoneType)"),
    (lambda v: v.dot(Matrix4()), TypeError,
     f"Argument 'other' has incorrect type (expected {V3}, got vexlib.matrix4.Matrix4)"),
    (lambda v: v.transform(Vector3()), TypeError,
     "Argument 'm' has incorrect type (expected vexlib.matrix4.Matrix4, got " + V3 + ")"),
    (lambda v: v.scale("2"), TypeError, "must be real number, not str"),
    (lambda v: Vector3().normalize(), ZeroDivisionError, "cannot normalize a zero vector"),
    (lambda v: v.divide(0), ZeroDivisionError, "float division by zero"),
])
def test_operation_errors(call, error, message):
    with pytest.raises(error) as e:
        call(Vector3(1, 2, 3))
    assert str(e.value) == message


# ---- method table ----------------------------------------------------------

def vec_slot(n, restype, *argtypes):
    return slot(Vector3, n, restype, *argtypes, ctypes.c_int)


magnitude_slot = vec_slot(1, ctypes.c_double)
add_slot = vec_slot(4, ctypes.py_object, ctypes.py_object)
subtract_slot = vec_slot(5, ctypes.py_object, ctypes.py_object)
transform_slot = vec_slot(12, ctypes.py_object, ctypes.py_object)
data_ptr_slot = slot(Vector3, 15, ctypes.c_void_p)


def test_slots_by_number():
    a, b = Vector3(*A), Vector3(*B)
    assert magnitude_slot(a, 0) == pytest.approx(S14, rel=1e-15)
    assert xyz(add_slot(a, b, 0)) == (5.0, -3.0, 9.0)
    assert xyz(subtract_slot(a, b, 0)) == (-3.0, 7.0, -3.0)
    assert xyz(transform_slot(a, counting_matrix(), 0)) == (38.0, 44.0, 50.0)


def test_slots_test_their_arguments():
    with pytest.raises(TypeError, match="Argument 'other' has incorrect type"):
        add_slot(Vector3(), Matrix4(), 0)
    with pytest.raises(TypeError, match="Argument 'm' has incorrect type"):
        transform_slot(Vector3(), None, 0)


def test_data_ptr_addresses_x_y_z_in_place():
    v = Vector3(1, 2, 3)
    address = data_ptr_slot(v)
    assert address == id(v) + HEAD + PTR
    cells = (ctypes.c_double * 3).from_address(address)
    assert list(cells) == [1.0, 2.0, 3.0]
    cells[:] = [4.0, 5.0, 6.0]
    assert xyz(v) == (4.0, 5.0, 6.0)


# ---- override dispatch ------------------------------------------------------

class Shifted(Vector3):
    """Overrides that call the class's own method through super()."""
    calls = 0

    def transform(self, m):
        Shifted.calls += 1
        return super().transform(m).add(Vector3(0, 0, 100))

    def magnitude(self):
        return -1.0                      # a legitimate -1, not an error

    def subtract(self, other):
        raise ValueError("refused")

    def add(self, other):
        return 5                         # not a Vector3


@pytest.fixture
def shifted():
    Shifted.calls = 0
    return Shifted(1, 2, 3)


def test_flag_0_runs_the_override_once(shifted):
    r = transform_slot(shifted, counting_matrix(), 0)
    assert xyz(r) == (38.0, 44.0, 150.0)
    assert Shifted.calls == 1            # super() ran the body, not the override again


def test_flag_1_runs_the_class_body(shifted):
    assert xyz(transform_slot(shifted, counting_matrix(), 1)) == (38.0, 44.0, 50.0)
    assert magnitude_slot(shifted, 1) == pytest.approx(S14, rel=1e-15)
    assert Shifted.calls == 0


def test_override_exception_reaches_the_native_caller(shifted):
    with pytest.raises(ValueError, match="refused"):
        subtract_slot(shifted, Vector3(), 0)


def test_double_slot_tells_a_result_of_minus_one_from_an_error(shifted):
    # -1.0 comes back with no exception set: the caller takes it as the value.
    assert magnitude_slot(shifted, 0) == -1.0

    class Failing(Vector3):
        def magnitude(self):
            raise KeyError("boom")

    class Unconvertible(Vector3):
        def magnitude(self):
            return "long"

    with pytest.raises(KeyError):
        magnitude_slot(Failing(), 0)
    with pytest.raises(TypeError):
        magnitude_slot(Unconvertible(), 0)


def test_override_result_must_be_a_vector(shifted):
    with pytest.raises(TypeError, match=f"Cannot convert int to {V3}"):
        add_slot(shifted, Vector3(), 0)


def test_instance_attribute_named_like_a_method_is_an_override():
    v = Shifted(1, 2, 3)
    v.magnitude = lambda: 9.0
    assert magnitude_slot(v, 0) == 9.0


# ---- Matrix4 ----------------------------------------------------------------

def test_matrix_is_identity_when_new():
    assert list(Matrix4().m) == [float(i % 5 == 0) for i in range(16)]
    assert Matrix4(1, x=2).m[5] == 1.0   # construction ignores its arguments


@pytest.mark.parametrize("a", [0.0, 0.3, -2.0, math.pi])
def test_rotation_factories_elements(a):
    c, s = math.cos(a), math.sin(a)
    z = [0.0] * 16
    z[0], z[1], z[4], z[5], z[10], z[15] = c, s, -s, c, 1, 1
    y = [0.0] * 16
    y[0], y[2], y[5], y[8], y[10], y[15] = c, -s, 1, s, c, 1
    assert list(Matrix4.create_rotation_z(a).m) == z
    assert list(Matrix4.create_rotation_y(a).m) == y


@pytest.mark.parametrize("factory, v, expected", [
    # +90 degrees about z takes x to y; about y takes z to x.
    ("create_rotation_z", (1, 0, 0), (0, 1, 0)),
    ("create_rotation_z", (0, 1, 0), (-1, 0, 0)),
    ("create_rotation_y", (0, 0, 1), (1, 0, 0)),
    ("create_rotation_y", (1, 0, 0), (0, 0, -1)),
])
def test_rotations_turn_vectors_by_plus_a(factory, v, expected):
    m = getattr(Matrix4, factory)(math.pi / 2)
    assert xyz(Vector3(*v).transform(m)) == pytest.approx(expected, abs=1e-15)


def test_rotations_general_angle():
    a, (x, y, z) = 0.7, A
    c, s = math.cos(a), math.sin(a)
    v = Vector3(x, y, z)
    assert xyz(v.transform(Matrix4.create_rotation_z(a))) == pytest.approx(
        (x * c - y * s, x * s + y * c, z), rel=1e-15)
    assert xyz(v.transform(Matrix4.create_rotation_y(a))) == pytest.approx(
        (x * c + z * s, y, -x * s + z * c), rel=1e-15)


def test_factory_argument_errors():
    assert Matrix4.create_rotation_z(0).m[0] == 1.0
    with pytest.raises(TypeError):
        Matrix4.create_rotation_y("0")
    with pytest.raises(TypeError):
        Matrix4.create_rotation_y()


# ---- the nine classes --------------------------------------------------------

# module, class, element type, element count, contents when new
CLASSES = [
    ("vector2", "Vector2", ctypes.c_double, 2, [0, 0]),
    ("vector3", "Vector3", ctypes.c_double, 3, [0, 0, 0]),
    ("vector3f", "Vector3f", ctypes.c_float, 3, [0, 0, 0]),
    ("vector4", "Vector4", ctypes.c_double, 4, [0, 0, 0, 0]),
    ("vector4f", "Vector4f", ctypes.c_float, 4, [0, 0, 0, 0]),
    ("quaternion", "Quaternion", ctypes.c_double, 4, [0, 0, 0, 1]),
    ("quaternionf", "Quaternionf", ctypes.c_float, 4, [0, 0, 0, 1]),
    ("matrix4", "Matrix4", ctypes.c_double, 16, [float(i % 5 == 0) for i in range(16)]),
    ("matrix4f", "Matrix4f", ctypes.c_float, 16, [float(i % 5 == 0) for i in range(16)]),
]


@pytest.mark.parametrize("module, name, ctype, count, initial", CLASSES)
def test_layout_table_and_construction(module, name, ctype, count, initial):
    mod = importlib.import_module(f"vexlib.{module}")
    cls = getattr(mod, name)
    assert mod.__test__ == {}
    assert cls.__name__ == name and cls.__module__ == f"vexlib.{module}"
    size = HEAD + PTR + count * ctypes.sizeof(ctype)
    assert cls.__basicsize__ == size + -size % 8    # padded to the alignment
    assert table_address(cls)
    obj = cls()
    assert ctypes.c_void_p.from_address(id(obj) + HEAD).value == table_address(cls)
    assert list((ctype * count).from_address(id(obj) + HEAD + PTR)) == initial
    if name != "Vector3":                # the others take no arguments and ignore any
        assert type(cls(1, "a", k=2)) is cls
        data_ptr = slot(cls, 0, ctypes.c_void_p)
        assert data_ptr(obj) == id(obj) + HEAD + PTR
    assert type(cls()) is cls and cls() is not cls()
