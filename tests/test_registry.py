"""The registry and the root-library service."""
import os

import pytest

import support
import vorn.standin
from vorn.metasingleton import Metasingleton
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services

NOT_INIT = "Services is not initialized, Call Services().initialize(...) first"


class Fake:
    """A service following the registration protocol, logging what it sees."""

    def __init__(self, log, name, deps=(), fail_init=False, fail_deinit=False):
        self.log, self.name, self.deps = log, name, deps
        self.fail_init, self.fail_deinit = fail_init, fail_deinit

    def initialize(self):
        self.log.append(("init", self.name, os.getcwd()))
        for dep in self.deps:
            Services().initialize_service(dep)
        if self.fail_init:
            raise RuntimeError(self.name)

    def deinitialize(self):
        self.log.append(("deinit", self.name))
        if self.fail_deinit:
            raise RuntimeError(self.name)


def test_one_registry_with_shared_state(registry):
    assert Services() is Services() is registry
    assert Services().is_initialized and Services().service_bin_path == vorn.standin.FOLDER
    for prop in ("is_initialized", "service_bin_path"):
        with pytest.raises(AttributeError):
            setattr(registry, prop, 1)
        with pytest.raises(AttributeError):
            delattr(registry, prop)


def test_docstrings():
    assert Services.__doc__ == "\n    Singleton Class used to initialize and load the Kelvara Dlls.\n    "
    assert Services.initialize_service.__doc__ == "\n        Initializes an kelvaras service\n        "
    assert Services._reset_current_path.__doc__ == (
        "\n        Restores sets the current directory back to the original path"
        "\n        before set service bin path was called.\n        ")
    assert Services.is_initialized.__doc__ == (
        "\n        True if the services have been initialized successfully\n        ")
    assert Services.__module__ == "vorn.services.services"
    assert Services.initialize.__qualname__ == "Services.initialize"
    assert type(Services) is Metasingleton


def test_relative_folder_is_stored_absolute(tmp_path, monkeypatch):
    (tmp_path / "dlls").mkdir()
    monkeypatch.chdir(tmp_path)
    Services().initialize("dlls")
    assert Services().service_bin_path == str(tmp_path / "dlls")
    Services().deinitialize()
    assert not Services().is_initialized and Services().service_bin_path is None


@pytest.mark.parametrize("make_path, message", [
    (lambda tmp: tmp / "missing", "TODO: No Bin Found"),
    (lambda tmp: (tmp / "file").write_text("") and tmp / "file", "TODO: No Bin Found"),
])
def test_initialize_refuses_a_folder_that_is_not_there(tmp_path, capsys, make_path, message):
    with pytest.raises(Exception) as e:
        Services().initialize(str(make_path(tmp_path)))
    assert type(e.value) is Exception and str(e.value) == message
    assert capsys.readouterr().out == message + "\n"
    assert not Services().is_initialized


def test_second_initialize_is_refused(registry, capsys):
    with pytest.raises(Exception, match="^TODO: Already Init$"):
        registry.initialize(vorn.standin.FOLDER)
    assert capsys.readouterr().out == "TODO: Already Init\n"
    assert registry.service_bin_path == vorn.standin.FOLDER
    registry.deinitialize()
    registry.initialize(vorn.standin.FOLDER)
    assert registry.is_initialized


def test_register_before_initialize_is_refused(capsys):
    log = []
    with pytest.raises(Exception) as e:
        Services().initialize_service(Fake(log, "a"))
    assert str(e.value) == NOT_INIT and log == []
    assert capsys.readouterr().out == ""


def test_services_shut_down_last_first(registry):
    log = []
    for name in "abc":
        registry.initialize_service(Fake(log, name))
    assert [entry[2] for entry in log] == [vorn.standin.FOLDER] * 3
    assert os.getcwd() == registry._current_path != vorn.standin.FOLDER
    registry.deinitialize()
    assert log[3:] == [("deinit", "c"), ("deinit", "b"), ("deinit", "a")]
    assert not registry.is_initialized and registry.service_bin_path is None


def test_nested_registration_puts_dependencies_first(registry):
    log = []
    dep = Fake(log, "dep")
    outer = Fake(log, "outer", deps=[dep])
    registry.initialize_service(outer)
    assert registry._service_list == [dep, outer]
    registry.deinitialize()
    assert log[-2:] == [("deinit", "outer"), ("deinit", "dep")]


def test_switch_back_goes_to_the_folder_remembered_at_initialize(registry, tmp_path):
    remembered = registry._current_path
    os.chdir(tmp_path)
    registry.initialize_service(Fake([], "a"))
    assert os.getcwd() == remembered


def test_failed_initialize_restores_the_directory_and_registers_nothing(registry, tmp_path):
    os.chdir(tmp_path)
    log = []
    dep = Fake(log, "dep")
    bad = Fake(log, "bad", deps=[dep], fail_init=True)
    with pytest.raises(RuntimeError, match="bad"):
        registry.initialize_service(bad)
    assert os.getcwd() == registry._current_path
    assert registry._service_list == [dep] and registry.is_initialized
    with pytest.raises(AttributeError):
        registry.initialize_service(object())  # no initialize at all
    assert os.getcwd() == registry._current_path


def test_failed_chdir_registers_nothing(tmp_path):
    folder = tmp_path / "dlls"
    folder.mkdir()
    Services().initialize(str(folder))
    folder.rmdir()
    log = []
    with pytest.raises(FileNotFoundError):
        Services().initialize_service(Fake(log, "a"))
    assert log == [] and Services()._service_list == []


def test_failed_deinitialize_stops_the_loop(registry):
    log = []
    a, b, c = Fake(log, "a"), Fake(log, "b", fail_deinit=True), Fake(log, "c")
    for s in (a, b, c):
        registry.initialize_service(s)
    with pytest.raises(RuntimeError, match="b"):
        registry.deinitialize()
    assert log[3:] == [("deinit", "c"), ("deinit", "b")]
    assert registry._service_list == [a] and registry.is_initialized
    assert registry.service_bin_path == vorn.standin.FOLDER


def test_deinitialize_when_never_initialized_calls_nothing():
    assert Services().deinitialize() is None
    assert not Services().is_initialized


# ---- the root-library service ----------------------------------------------

def test_root_service_singleton_and_handle(registry):
    s = DllMainService()
    assert s is DllMainService()
    assert s.apptr == support.standin("DllMain").Standin_RootHandle() > 2**32
    assert registry._service_list == [s]
    assert s.DllMainGetInfo().startswith("Vorn stand-in DllMain")
    support.standin("DllMain").Standin_SetLastErrMsg(b"key 7 not found")
    assert s.GetLastErrMsg() == "key 7 not found"


def test_root_service_is_made_anew_after_deinitialize(registry):
    s = DllMainService()
    s.deinitialize()
    # It is still registered: shutting down again must not crash or stop the loop.
    t = DllMainService()
    assert t is not s and t.apptr == s.apptr
    registry.deinitialize()
    assert registry._service_list == []
    with pytest.raises(RuntimeError, match="not loaded"):
        s.GetLastErrMsg()


def test_root_service_shuts_down_after_the_services_using_it(registry):
    log = []

    class Dependent(Fake):
        def initialize(self):
            DllMainService()
            super().initialize()

        def deinitialize(self):
            super().deinitialize()
            # The root library is still up while a dependent shuts down.
            log.append(("handle", DllMainService().apptr))

    registry.initialize_service(Dependent(log, "dependent"))
    root = DllMainService()
    assert registry._service_list[0] is root
    registry.deinitialize()
    assert log[1:] == [("deinit", "dependent"), ("handle", root.apptr)]
    assert DllMainService.__dict__.get("deinitialize")  # the class's own shut-down


def test_failed_first_construction_is_retried(tmp_path):
    support.build_standin_without("DllMain", "GetLastErrMsg", tmp_path)
    Services().initialize(str(tmp_path))
    with pytest.raises(AttributeError):
        DllMainService()
    assert Services()._service_list == []
    Services().deinitialize()
    Services().initialize(vorn.standin.FOLDER)
    assert DllMainService().apptr > 2**32


def test_root_service_refuses_pickling(registry):
    with pytest.raises(TypeError, match="no default __reduce__ due to non-trivial __cinit__"):
        DllMainService().__reduce__()


def test_registry_code_is_its_own_file():
    # The class is compiled from services.py, installed beside the module:
    # tracebacks show its lines and inspect reads it.
    import inspect
    import traceback
    import vorn.services.services as module
    with pytest.raises(TypeError) as e:
        Services()._check_service_bin_path(123)
    frame = traceback.extract_tb(e.value.__traceback__)[1]
    assert frame.filename == os.path.join(os.path.dirname(module.__file__), "services.py")
    assert (frame.name, frame.line) == ("_check_service_bin_path",
                                        "path = os.path.abspath(service_bin_path)")
    assert inspect.getsource(Services.initialize_service).startswith("    def initialize_service(self, service):")
