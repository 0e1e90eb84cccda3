"""The service frame, once for every service on it: the class and its table
(slot N names binding slot N), construction and registration, every method
without its library, override dispatch through the table, pickling, the
collector, the module and the facade. What each service's methods do is in
its own test file."""
import ctypes
import importlib
import os
import pickle
import re
import subprocess
import sysconfig

import pytest

import support
from support import REPO, pickle_checksum, slot, tp_clear, unraisable
from vorn.data import obs
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services

# (service module, class, library, member, facade module, facade class)
SERVICES = [
    ("_earth_model_service", "_EnvConstService", "EnvConst", "_earth_model_wrapper",
     "env_const_service", "EnvConstService"),
    ("_clock_service", "_TimeFuncService", "TimeFunc", "_time_func_wrapper",
     "time_func_service", "TimeFuncService"),
    ("_sighting_service", "_ObsService", "Obs", "_obs_wrapper", "obs_service", "ObsService"),
    ("_association_service", "_RotasService", "Rotas", "_rotas_wrapper", None, None),
]
# The pickle checksum is that of the member, but EnvConst's keeps that of its
# member's earlier name.
CHECKSUM_OF = {"_EnvConstService": "_env_const_wrapper"}
# Methods that make no native call.
NO_NATIVE_CALL = {"TimeConvFrTo"}
NATIVE = ("i32", "i64", "f64")


class Service:
    def __init__(self, short, name, library, member, facade, facade_name):
        self.module = importlib.import_module("vorn.services." + short)
        self.cls = getattr(self.module, name)
        self.library, self.member = library, member
        self.checksum = pickle_checksum(CHECKSUM_OF.get(name, member))
        self.qual = f"vorn.services.{short}.{name}."
        self.unpickle = getattr(self.module, "__unpickle_" + name)
        self.facade = getattr(importlib.import_module("vorn.services." + facade), facade_name) \
            if facade else None

    def unbound(self, cls=None, state=None):
        return self.unpickle(cls or self.cls, self.checksum, state)

    def slots(self):
        return support.slots(self.cls)


@pytest.fixture(params=SERVICES, ids=[s[1] for s in SERVICES])
def service(request):
    return Service(*request.param)


def argument(kind):
    """A valid argument of a parameter's kind."""
    if isinstance(kind, type):
        if issubclass(kind, obs.BaseOb):
            return obs.ObType4(83, 1, 211, 25934.5, 3, 1, 2, 4, 10.0, 20.0, 500.0, 1.5, 0.25, 0.5, 1.75)
        try:
            return kind()
        except TypeError:
            return kind(1)
    return {"i32": 1, "i64": 1, "f64": 1.0, "chr": 65, "obj": "A"}[kind]


def exports(service):
    """(slot number, slot) of every export method that calls its library."""
    return [(n, s) for n, s in enumerate(service.slots())
            if n >= 3 and s.name not in NO_NATIVE_CALL and s.result != "hole"]


# ---- the class and its table --------------------------------------------------------

def test_table_is_the_bindings_in_order(service):
    slots = service.slots()
    binding = support.slots(support.binding_class(service.library))
    assert [s.name for s in slots[:3]] == ["initialize", "deinitialize", "_load_required_services"]
    assert [s.name for s in slots[3:]] == [s.name for s in binding[3:]]
    methods = [s for s in slots if s.result != "hole"]  # a hole: a null slot, no method
    assert all(s.flagged for s in methods)
    assert all(support.slot_address(service.cls, n) == 0
               for n, s in enumerate(slots) if s.result == "hole")
    names = [m for m in service.cls.__dict__ if not m.startswith("__")]
    assert names == [s.name for s in methods]  # the Python methods in slot order
    assert service.cls.__doc__ is None and service.cls.initialize.__doc__ is None


def test_a_declaration_unlike_its_declared_truth_does_not_compile():
    """A method line whose parameter kind, parameter count, name, docstring or
    result is not its export's fails the build naming the method: a status
    the line would drop or read as a number, a status recorded on no key, an
    output text of another width than the export writes, a docstring headed
    by another name or without an entry per parameter, a line in another
    export's slot (naming the export the slot holds), and each first for its
    own fault, without side errors; so do a call of a service's own work with
    another type than its export takes, a hand-written class's slot out of
    place, a service needed twice or constructed twice, a stand-in's body
    without its mark, and a module, class or entry point named apart from
    where the build puts it. Put right, the same lines compile (holes among
    them)."""
    def compile(*defines):
        return subprocess.run(
            [os.environ.get("CXX", "c++"), "-std=c++20", "-fsyntax-only", *defines,
             "-I", sysconfig.get_paths()["include"], "-I", str(REPO / "src" / "runtime" / "include"),
             "-I", str(REPO / "src"), str(REPO / "tests" / "support" / "compile_checks.cpp")],
            capture_output=True, text=True)
    right = compile()
    assert right.returncode == 0, right.stderr
    wrong = compile("-DFAULTS")
    assert wrong.returncode != 0
    errors = [line for line in wrong.stderr.splitlines() if "error:" in line]

    def first(name):
        about = [line for line in errors if re.search(rf"\b{name}\b", line)]
        assert about, wrong.stderr
        return about[0]

    name = r'.*?"{}"}}'.format
    # A parameter kind's error names in its line the method, the parameter
    # (position, name) and the type the export takes: an output text's width
    # among them.
    for method, position, param, takes in [("Kind", 0, "ds50UTC", "double"),
                                           ("Count", 1, "saveMode", "int"),
                                           ("Extra", 1, "extra", r"[\w:]*none"),
                                           ("Narrow", 0, "infoStr", r"char \(\*\)\[128\]"),
                                           # A text the .def gives no width yet.
                                           ("Undeclared", 1, "line1",
                                            r"[\w:]*text_of_undeclared_width")]:
        assert re.search(rf"in_method<{name(method)}>, [\w:]*parameter<{position}, "
                         rf"{name(param)}>, [\w:]*export_takes<{takes}>", first(method)), \
            wrong.stderr
    # A misnamed parameter: its position, the name given and the .def's.
    assert re.search(rf'parameter_misnamed<[\w:]*in_method<{name("Name")}>, [\w:]*parameter<0, '
                     rf'{name("tConFile")}>, [\w:]*named_in_def<{name("tconFile")}>', first("Name"))
    # A line naming another export than its slot's says so before anything
    # else, naming the export the slot holds.
    assert re.search(rf'slot_of_another_export<[\w:]*in_method<{name("Later")}>, '
                     rf'[\w:]*the_slot_holds<{name("Placed")}>', first("Later"))
    for method, message in [
            ("Doc", "the docstring of Doc does not give its parameters in order"),
            ("Result", "the result kind of Result does not read its export's result type"),
            ("Dropped", "the export of Dropped returns a status"),
            ("Emptied", "the export of Emptied returns a status"),
            ("Counted", "the export of Counted returns a status"),
            ("Spaced", "the export of Spaced returns a status"),  # "status_t (" in the .def
            ("Unkeyed", "the status of Unkeyed is recorded, but no parameter of it records one"),
            ("Headed", "the docstring of Headed does not begin with its name"),
            ("Unentried", "the docstring of Unentried does not give its parameters in order"),
            ("Unread", "status_unread of Unread takes nothing or outputs"),
            ("hol", "was not declared in this scope"),  # a misspelt hole, before its docstring
            ("ProbeUnmarked", "export ProbeUnmarked has a body but no mark: a stand-in marks "
                              "each export it models, #define STANDIN_MODELLED_ProbeUnmarked"),
            ("ProbeRecord", "the class vorn::id_of<ProbeRecord> is declared in another module"),
            ("probe_entry", "the entry point probe_entry is declared with another module"),
            ("probe_elsewhere", "the module probe_elsewhere is built as "
                                "vorn.services.probe_service")]:
        assert message in first(method), wrong.stderr
    # One error for a parameter too many: no docstring or name error besides.
    assert len([line for line in errors if re.search(r"\bExtra\b", line)]) == 1, wrong.stderr
    for message in ["a call passes its export other types than it takes",
                    "a slot out of place",
                    "needs lists a service twice",
                    "constructed gives the position in needs of each service, once"]:
        assert message in wrong.stderr
    assert re.search(r'slot_in_place<.*"first".*"firstly"', wrong.stderr)


# ---- construction and registration ------------------------------------------------

def test_construction_registers_after_what_it_needs(service, registry):
    svc = service.cls()
    assert registry._service_list[0] is DllMainService() and registry._service_list[-1] is svc
    assert registry._service_list.count(svc) == 1


def test_construction_arguments_refused(service, registry):
    with pytest.raises(TypeError, match=r"^__init__\(\) takes exactly 0 positional arguments \(1 given\)$"):
        service.cls(1)
    with pytest.raises(TypeError, match=r"^__init__\(\) got an unexpected keyword argument 'x'$"):
        service.cls(x=1)


def test_construction_before_the_registry_loads_nothing(service):
    path = support.standin_path(service.library)

    def loaded():
        with open("/proc/self/maps") as maps:
            return path in maps.read()
    was_loaded = loaded()
    with pytest.raises(Exception, match=r"^Services is not initialized, Call Services\(\).initialize\(...\) first$"):
        service.cls()
    assert loaded() == was_loaded


def test_initialize_again_reloads_without_registering(service, registry, monkeypatch):
    svc = service.cls()
    svc.deinitialize()
    monkeypatch.chdir(registry.service_bin_path)
    assert svc.initialize() is None and registry._service_list.count(svc) == 1
    n, s = exports(service)[1]  # the information export: loaded again
    assert getattr(svc, s.name)().startswith("Vorn stand-in " + service.library)


def test_an_overridden_load_runs_in_initialize(service, registry):
    loaded = []

    class Loading(service.cls):
        def _load_required_services(self):
            loaded.append(self)
            super()._load_required_services()

    svc = Loading()
    assert loaded == [svc]


# ---- without the library ---------------------------------------------------------

@pytest.fixture(params=["freed", "unpickled"])
def unloaded(request, service, registry):
    if request.param == "freed":
        svc = service.cls()
        svc.deinitialize()
        return service, svc
    return service, service.unbound()


def test_no_method_reaches_a_library_not_loaded(unloaded):
    service, svc = unloaded
    message = f"^{service.library}.dll is not loaded: initialise its service first$"
    before = support.last_call(service.library)
    for n, s in exports(service):
        args = [argument(k) for k in s.params]
        method = getattr(svc, s.name)
        if s.result in NATIVE:  # reported; a status gives -1, a value 0
            with unraisable() as seen:
                assert method(*args) in (0, -1)
            assert [(u.object, u.exc_type) for u in seen] == [(service.qual + s.name, RuntimeError)]
        else:
            with pytest.raises(RuntimeError, match=message):
                method(*args)
    assert support.last_call(service.library) == before


def test_lifecycle_methods_without_a_binding(service):
    svc = service.unbound()
    for name in ("initialize", "deinitialize"):
        with pytest.raises(AttributeError, match=f"^'NoneType' object has no attribute '{name}'$"):
            getattr(svc, name)()


def test_collector_clear_leaves_no_binding(service):
    svc = service.unbound(state=(support.binding_class(service.library)(),))
    tp_clear(svc)
    n, s = exports(service)[1]
    with pytest.raises(RuntimeError, match="is not loaded"):
        getattr(svc, s.name)()
    assert svc.__reduce__()[1] == (service.cls, service.checksum, (None,))


def test_table_calls_check_objects_as_the_python_entry_does(service, registry):
    """A native caller may hand any object, or null, for a key, a record or a
    list: refused as the Python entry refuses it, before the library is called."""
    import types
    svc = service.cls()
    for n, s in exports(service):
        typed = [i for i, k in enumerate(s.params) if isinstance(k, type)]
        for i in typed:
            args = [argument(k) for k in s.params]
            expected = f"{s.params[i].__module__}.{s.params[i].__name__}"
            before = support.last_call(service.library)
            for value in (types.SimpleNamespace(key=5), None):
                args[i] = value
                argtypes = [ctypes.c_void_p if j == i and value is None else
                            ctypes.py_object if isinstance(k, type) else support.KIND_CTYPES[k]
                            for j, k in enumerate(s.params)]
                call = slot(service.cls, n, support.KIND_CTYPES[s.result], *argtypes, ctypes.c_int)
                got = "NoneType" if value is None else "types.SimpleNamespace"
                message = rf"^Argument '\w+' has incorrect type \(expected {expected}, got {got}\)$"
                if s.result in NATIVE:
                    with unraisable() as seen:
                        assert call(svc, *args, 1) in (0, -1)
                    errors = [(u.exc_type, str(u.exc_value)) for u in seen]
                    assert len(errors) == 1 and errors[0][0] in (TypeError, AttributeError), errors
                else:
                    with pytest.raises((TypeError, AttributeError)) as e:
                        call(svc, *args, 1)
                    if value is not None or e.type is TypeError:
                        assert re.match(message, str(e.value)) or \
                            str(e.value) == "'NoneType' object has no attribute 'key'", str(e.value)
            assert support.last_call(service.library) == before


# ---- override dispatch through the table -----------------------------------------------

def test_overrides_through_the_table(service, registry):
    native = next((n, s) for n, s in exports(service)
                  if s.result in NATIVE and all(k in NATIVE for k in s.params))
    n, s = native
    restype = support.KIND_CTYPES[s.result]
    argtypes = [support.KIND_CTYPES[k] for k in s.params] + [ctypes.c_int]
    args = [argument(k) for k in s.params]

    class Plain(service.cls):
        pass

    class Overriding(service.cls):
        pass
    setattr(Overriding, s.name, lambda self, *a: 7)

    class Wrong(service.cls):
        pass
    setattr(Wrong, s.name, lambda self, *a: "7")

    plain, overriding, wrong = Plain(), Overriding(), Wrong()
    call = slot(service.cls, n, restype, *argtypes)
    body = call(service.cls(), *args, 1)
    assert call(plain, *args, 0) == body  # no override: the body
    assert call(overriding, *args, 0) == 7 and call(overriding, *args, 1) == body
    with unraisable() as seen:
        assert call(wrong, *args, 0) in (0, -1)
    assert [(u.object, u.exc_type) for u in seen] == [(service.qual + s.name, TypeError)]


class TimeOverrides:
    """Overrides of every result kind, on the service that has them all."""
    def TConRemoveAll(self):
        return "removed"

    def UTCToDTG20(self, t):
        return 20

    def UTCToDTG15(self, t):
        return None

    def UTCToTAI(self, t):
        return t + 1

    def UTCToUT1(self, t):
        return "late"

    def UTCToTimeComps2(self, t):
        return ["any", t]

    def TimeConvFrTo(self, idx, fr):
        return idx + fr


def test_override_results_are_taken_as_the_result_kind_says(registry):
    from vorn.services._clock_service import _TimeFuncService
    svc = type("Overrides", (TimeOverrides, _TimeFuncService), {})()
    qual = "vorn.services._clock_service._TimeFuncService."

    def call(name, *args, skip=0):
        return support.slot_of(_TimeFuncService, name)(svc, *args, skip)
    assert svc.TConRemoveAll() == "removed"  # a Python call reaches the override itself
    with unraisable() as seen:
        assert call("TConRemoveAll") == -1       # a status must be an integer
        assert call("UTCToUT1", 1.0) == 0.0      # so must a value
    assert [(u.object, u.exc_type) for u in seen] == [(qual + "TConRemoveAll", TypeError),
                                                      (qual + "UTCToUT1", TypeError)]
    with pytest.raises(TypeError, match="^Expected str, got int$"):
        call("UTCToDTG20", 1.0)                 # a text output must be a str or None
    assert call("UTCToDTG15", 1.0) is None
    assert call("UTCToTAI", 1.0) == 2.0
    assert call("UTCToTimeComps2", 5.0) == ["any", 5.0]  # several outputs: anything
    assert call("TimeConvFrTo", 2, 0.5) == 2.5
    assert call("UTCToDTG20", 18263.5, skip=1) == "2000/001 1200 00.000"


# ---- pickling ------------------------------------------------------------------------

def test_pickling_a_constructed_service_fails_in_the_binding(service, registry):
    svc = service.cls()
    fn, args = svc.__reduce__()[:2]
    assert fn is service.unpickle and args == (service.cls, service.checksum, None)
    with pytest.raises(TypeError, match=r"^self\.fp_\w+(,self\.fp_\w+)* cannot be converted"):
        pickle.dumps(svc)


def test_unpickle_function(service, registry):
    with pytest.raises(pickle.PickleError) as e:
        service.unpickle(service.cls, 1, None)
    assert str(e.value) == f"Incompatible checksums (1 vs {service.checksum:#x} = ({service.member}))"
    name = service.unpickle.__name__
    with pytest.raises(TypeError, match=rf"^{name}\(\) takes exactly 3 positional arguments \(2 given\)$"):
        service.unpickle(service.cls, 1)
    svc = service.unbound()
    assert type(svc) is service.cls and svc not in registry._service_list
    assert svc.__reduce__() == (service.unpickle, (service.cls, service.checksum, (None,)))
    assert type(pickle.loads(pickle.dumps(svc))) is service.cls


@pytest.mark.parametrize("state, error, message", [
    (None, TypeError, "'NoneType' object is not subscriptable"),
    ([None], TypeError, "Expected tuple, got list"),
    ((), IndexError, "tuple index out of range"),
    ((1,), TypeError, "Cannot convert int to {binding}"),
])
def test_setstate_errors(service, state, error, message):
    binding = support.binding_class(service.library)
    with pytest.raises(error) as e:
        service.unbound().__setstate__(state)
    assert str(e.value) == message.format(binding=f"{binding.__module__}.{binding.__name__}")


def test_setstate_takes_a_binding_and_the_dict(service):
    class Sub(service.cls):
        pass
    binding = support.binding_class(service.library)
    svc = service.unbound(Sub, (binding(), {"a": 1}))
    assert svc.a == 1 and type(svc.__reduce__()[2][0]) is binding


# ---- the module and the facade -----------------------------------------------------------

def test_module_namespace(service):
    assert service.module.__test__ == {}
    assert service.module.Services is Services and service.module.DllMainService is DllMainService


def test_facade_is_a_singleton_until_deinitialized(service, registry):
    facade = service.facade
    if facade is None:
        pytest.skip("constructed only through the registry")
    first = facade()
    assert facade() is first and isinstance(first, service.cls)
    assert first.deinitialize() is None
    assert facade() is not first
    assert list(vars(facade))[:3] == ["__module__", "__metaclass__", "deinitialize"]
    assert facade.deinitialize.__qualname__ == facade.__name__ + ".deinitialize"
