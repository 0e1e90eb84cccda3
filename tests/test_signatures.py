"""Every callable implemented in C - module functions, extension classes and
their methods - gives `inspect.signature`, and its `__doc__` is only its
docstring: the text signature ahead of it is read, never shown, and no
signature is typed into a docstring by hand."""
import importlib
import inspect
import pkgutil
import types

import pytest

import vexlib
import vorn

MODULES = sorted(m.name for pkg in (vorn, vexlib)
                 for m in pkgutil.walk_packages(pkg.__path__, pkg.__name__ + "."))
METHODS = (types.MethodDescriptorType, types.ClassMethodDescriptorType, types.BuiltinFunctionType,
           staticmethod)
HEAP_TYPE = 1 << 9


def c_callables(module):
    """(qualified name, callable) of the module's C functions, its extension
    classes and their methods."""
    found = []
    for name, value in vars(module).items():
        if isinstance(value, types.BuiltinFunctionType) and value.__module__ == module.__name__:
            found.append((name, value))
        elif isinstance(value, type) and value.__module__ == module.__name__ \
                and not value.__flags__ & HEAP_TYPE:
            found.append((name, value))
            for attr, d in vars(value).items():
                if isinstance(d, METHODS):
                    found.append((f"{name}.{attr}", getattr(value, attr)))
    return found


@pytest.mark.parametrize("name", MODULES)
def test_every_c_callable_has_a_signature(name):
    module = importlib.import_module(name)
    missing, shown = [], []
    for qualname, fn in c_callables(module):
        try:
            inspect.signature(fn)
        except (ValueError, TypeError) as e:
            missing.append(f"{qualname}: {e}")
        doc = fn.__doc__
        # The text signature is read, never shown; nor is one typed by hand.
        if doc and ("\n--\n\n" in doc or doc.startswith(qualname.rsplit(".", 1)[-1] + "(")):
            shown.append(qualname)
    assert not missing and not shown, "\n".join(missing + [f"{q}: signature in __doc__" for q in shown])


def test_signatures_name_the_parameters():
    from vexlib.vector3 import Vector3
    from vorn.services._earth_model_service import _EnvConstService
    from vorn.wrappers.obs_wrapper import ObsWrapper

    assert str(inspect.signature(Vector3.dot)) == "(self, other, /)"
    assert str(inspect.signature(_EnvConstService.EnvSaveFile)) == \
        "(self, /, envConstFile, saveMode, saveForm)"
    assert str(inspect.signature(_EnvConstService.EnvGetInfo)) == "(self, /)"
    assert _EnvConstService.EnvGetInfo.__doc__.startswith("EnvGetInfo\nReturns information")
    assert str(inspect.signature(ObsWrapper)) == "(*args, **kwargs)" and ObsWrapper.__doc__ is None


def test_records_show_their_parameters_and_defaults():
    from vorn.astro.maneuver import LambertMultiRevResult, SatBurn
    from vorn.cards.form_four import Card4p
    from vorn.data.elements.keplarian_elements import KeplarianElements
    from vorn.data.llh import LLH
    from vorn.data.obs import ObType2, ObType4, ObTypeV
    from vorn.data.sat.tle_gp import TleGp

    common = ("security_classification, sat_number, sen_number, time_utc, track_indicator, "
              "astat, site_tag, spadoc_tag")
    for cls, shown in [
        (LLH, "(latitude=0.0, longitude=0.0, height=0.0)"),
        (ObType2, f"({common}, el, az, rng)"),
        (ObType4, f"({common}, el, az, rng, rng_rate, el_rate, az_rate, rng_accel=0.0)"),
        (ObTypeV, "(*args, **kwargs)"),           # the base's construction, which ignores them
        (Card4p, "(line_4p=None)"),
        # The shared default vector has no literal: `...` stands for it.
        (SatBurn, "(time=0.0, delta_v=Ellipsis)"),
        (LambertMultiRevResult, "(*args, **kwargs)"),
        (KeplarianElements, "(time=0.0)"),        # its imported base's
    ]:
        assert str(inspect.signature(cls)) == shown, cls
    assert str(inspect.signature(TleGp)).startswith("(number=0, security_classification=85, name='', ")
    assert SatBurn.__doc__.startswith("One impulsive burn")
    assert ObType4.__doc__ == "Type 4 observation\nrng_accel is not used"


@pytest.mark.parametrize("module, name, text", [
    ("vorn.astro.convert", "_get_earth_radiusn_from_sin_latitude", "(s, /)"),
    ("vorn.astro.convert", "_eci_matrix_eci_to_az_el_rng", "(eci, eci_sez_mat, site_eci, theta_g)"),
    ("vorn.astro.convert", "Convert.llh_to_efg", "(llh, /)"),
    ("vorn.astro.lambert", "lambert_omfes", "(r1, r2, tof)"),
    ("vorn.astro.lambert", "lambert_battin", "(r1, r2, tof, prograde=True)"),
    ("vorn.astro.lambert_pykep", "LambertProblem", "(r1, r2, tof, mu, prograde=True, max_revs=0)"),
    ("vorn.astro.maneuver", "plan_lambert",
     "(r_initial, v_initial, time_sec, r_final, v_final, deltat_sec, is_prograde=True, max_revs=10)"),
    ("vorn.astro.maneuver", "plan_lambert_pykep", "(start, end)"),
    ("vorn.data.astro_error", "AstroError", "(error_value, trace, message)"),
    ("vorn.data.astro_error", "AstroError.get_caller_trace", "(depth=4)"),
    ("vorn.metasingleton", "Metasingleton", "(name, bases, namespace, /, **kwds)"),
    ("vorn.metasingleton", "Metasingleton._deleteInstance", "(cls, /)"),
    # A singleton class, once it has its instance, takes any arguments and ignores them.
    ("vorn.services.services", "Services", "(*args, **kwargs)"),
    ("vorn.services.elset_service", "TleService", "(*args, **kwargs)"),
    ("vexlib.vector3", "Vector3", "(x=0.0, y=0.0, z=0.0)"),
    ("vexlib.matrix4", "Matrix4", "(*args, **kwargs)"),
    ("vexlib.matrix4", "Matrix4.create_rotation_z", "(a, /)"),
])
def test_functions_and_constructors_show_their_parameters(module, name, text):
    obj = importlib.import_module(module)
    for attr in name.split("."):
        obj = getattr(obj, attr)
    assert str(inspect.signature(obj)) == text
