# DllMainService: the process's one root-library service. The extension base
# _DllMainService holds DllMain.dll and its handle; this class makes it a
# singleton and forgets the instance once it is shut down. Embedded into the
# extension module vorn.services.root_library_service, which runs it in its
# namespace when it loads.
from vorn.wrappers.root_library_wrapper import DllMainWrapper
from vorn.services._root_library_service import _DllMainService
from vorn.metasingleton import Metasingleton


class DllMainService(_DllMainService, metaclass=Metasingleton):
    # A Python 2 spelling with no effect, kept: callers see it in the class's namespace.
    __metaclass__ = Metasingleton

    def deinitialize(self):
        super(DllMainService, self).deinitialize()
        DllMainService._deleteInstance(DllMainService)
