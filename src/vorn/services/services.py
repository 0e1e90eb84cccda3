# Services: the process-wide registry of the native libraries' folder and of
# the services brought up from it. Embedded into the extension module
# vorn.services.services, which runs it in its namespace when it loads.
# The module binds Metasingleton, by its one declaration, before this runs.
import os


def _doc(indent, *lines):
    sep = "\n" + " " * indent
    return sep + sep.join(lines) + sep


class Services(object, metaclass=Metasingleton):
    # A Python 2 spelling with no effect, kept: callers see it in the class's namespace.
    __metaclass__ = Metasingleton
    __doc__ = _doc(4, "Singleton Class used to initialize and load the Kelvara Dlls.")

    def __init__(self):
        self._is_initialized = False
        self._service_bin_path = None
        self._current_path = None
        self._service_list = []

    def initialize(self, service_bin_path):
        if self._is_initialized:
            # The texts read like notes to self; callers see and match them, so they stay.
            print("TODO: Already Init")
            raise Exception("TODO: Already Init")
        with _Turn("Services().initialize()", True, None):
            if self._check_service_bin_path(service_bin_path):
                # (No service initialises now: the directory is the caller's.)
                self._current_path = os.getcwd()
                self._service_bin_path = os.path.abspath(service_bin_path)
                self._is_initialized = True
                return None
        print("TODO: No Bin Found")
        raise Exception("TODO: No Bin Found")

    def initialize_service(self, service):
        if not self._is_initialized:
            raise Exception("Services is not initialized, Call Services().initialize(...) first")
        # The turn also makes the registry's folder the one this thread's
        # bindings load from, whatever other threads do to the current
        # directory meanwhile, and brings the caller's directory back if it
        # ends by an exception.
        with _Turn(f"initializing {type(service).__name__}", False, self):
            if not self._is_initialized:  # deinitialized before this turn began
                raise Exception("Services is not initialized, Call Services().initialize(...) first")
            try:
                self._set_service_bin_path()
                service.initialize()
            except BaseException:
                # Later relative paths of the caller must not land in the DLL folder.
                self._reset_current_path()
                raise
            self._reset_current_path()
            self._register_service(service)

    def deinitialize(self):
        with _Turn("Services().deinitialize()", True, None):
            self._deinitialize_services()
            self._is_initialized = False
            self._service_bin_path = None
            self._current_path = None

    @property
    def is_initialized(self):
        return self._is_initialized

    @property
    def service_bin_path(self):
        return self._service_bin_path

    def _check_service_bin_path(self, service_bin_path):
        path = os.path.abspath(service_bin_path)
        if not os.path.exists(path):
            return False
        return True if os.path.isdir(path) else False

    def _set_service_bin_path(self):
        os.chdir(self._service_bin_path)

    def _reset_current_path(self):
        os.chdir(self._current_path)

    def _register_service(self, service):
        self._service_list.append(service)

    def _deinitialize_services(self):
        while self._service_list:
            service = self._service_list.pop()
            service.deinitialize()


# Docstrings are assigned, not written as literals, so that no compiler
# dedents them.
Services.initialize.__doc__ = _doc(8, "Initializes the Kelvaras services using the path to the dlls.")
Services.initialize_service.__doc__ = _doc(8, "Initializes an kelvaras service")
Services.deinitialize.__doc__ = _doc(8, "Deinitializes an kelvaras service")
Services.is_initialized.fget.__doc__ = _doc(8, "True if the services have been initialized successfully")
Services.service_bin_path.fget.__doc__ = _doc(8, "The binary path the Kelvaras Dlls are located at")
Services._check_service_bin_path.__doc__ = _doc(8, "Checks to see if the service bin path provided exists.")
Services._set_service_bin_path.__doc__ = _doc(
    8,
    "Sets the service bin path as the current path.",
    "This is necessary to load the kelvara dlls. Dlls",
    "don't appear to load consistently when the directory the dlls",
    "are located in is not the current directory.",
)
Services._reset_current_path.__doc__ = _doc(
    8,
    "Restores sets the current directory back to the original path",
    "before set service bin path was called.",
)
Services._register_service.__doc__ = _doc(8, "Registers an kelvaras service")
Services._deinitialize_services.__doc__ = _doc(8, "Unloads all of the kelvaras services, and deinitializes the dlls.")
# Property docstrings follow their getters.
Services.is_initialized = property(Services.is_initialized.fget, doc=Services.is_initialized.fget.__doc__)
Services.service_bin_path = property(Services.service_bin_path.fget, doc=Services.service_bin_path.fget.__doc__)
del _doc


def _after_fork_in_child():
    # Another thread's service initialisation, cut off by the fork, made the
    # library folder current: the caller's directory comes back.
    if _forget_turns() and Services().is_initialized:
        Services()._reset_current_path()


os.register_at_fork(after_in_child=_after_fork_in_child)

