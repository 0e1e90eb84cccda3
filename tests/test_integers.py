"""The integer conversion every integer argument, override result and record
field goes through: an int (subclasses included) at its value; anything else
through its __int__, whose result must be an int (a strict subclass is taken
with the interpreter's DeprecationWarning)."""
import ctypes
import warnings

import pytest

from support import slot
from vorn.data.obs import ObType4
from vorn.services._earth_model_service import _EnvConstService
from vorn.services.env_const_service import EnvConstService

DEPRECATED = ("__int__ returned non-int (type {}).  The ability to return an instance of a strict "
              "subclass of int is deprecated, and may be removed in a future version of Python.")


class Flag(int):
    pass


class Giving:
    """An object whose __int__ gives `value`."""
    def __init__(self, value):
        self.value = value

    def __int__(self):
        return self.value


def as_service_argument(value):
    env = EnvConstService()
    env.EnvSetGeoIdx(value)
    return env.EnvGetGeoIdx()


def as_override_result(value):
    class Env(_EnvConstService):
        def EnvGetGeoIdx(self):
            return value
    EnvConstService()  # the registry's root service first
    return slot(_EnvConstService, "EnvGetGeoIdx", ctypes.c_int32, ctypes.c_int)(Env(), 0)


def as_record_field(value):
    ob = ObType4(83, 1, 211, 25934.5, 3, 1, 2, 4, 10.0, 20.0, 500.0, 1.5, 0.25, 0.5, 1.75)
    ob.sat_number = value
    return ob.sat_number


@pytest.mark.parametrize("use", [as_service_argument, as_override_result, as_record_field])
@pytest.mark.parametrize("value, expected, warned", [
    (84, 84, None),
    (Flag(84), 84, None),                        # an int subclass itself: no __int__ involved
    (Giving(84), 84, None),
    (Giving(Flag(84)), 84, "Flag"),
    (Giving(True), 1, "bool"),
    (84.9, 84, None),                            # a float truncates toward zero
])
def test_integer_conversion(registry, use, value, expected, warned):
    if use is as_service_argument and expected == 1:
        expected = 72  # model 1 does not exist: the library keeps its model
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        assert use(value) == expected
    assert [str(w.message) for w in seen if w.category is DeprecationWarning] == \
        ([DEPRECATED.format(warned)] if warned else [])


@pytest.mark.parametrize("value, error, message", [
    (Giving(8.5), TypeError, "__int__ returned non-int (type float)"),
    (None, TypeError, "an integer is required"),
    ("84", TypeError, "an integer is required"),
])
def test_integer_conversion_refusals(registry, value, error, message):
    with pytest.raises(error, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        as_record_field(value)
    with pytest.raises(error):
        as_service_argument(value)


def test_a_deprecation_made_an_error_is_the_conversions_error(registry):
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(DeprecationWarning):
            as_record_field(Giving(Flag(5)))
