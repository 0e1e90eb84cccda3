"""Cost of reaching the root-library service and its last error message.

Every error recorded on a key calls DllMainService() and GetLastErrMsg(), so
both sit on the error path. Peers: a plain Python singleton metaclass; for
GetLastErrMsg() a bare METH_FASTCALL C function making the same native call
(compiled at run time, see _ctimer.py) and the export called through ctypes.
The method-table slot is timed from C, with and without the dispatch flag.

From Python, svc.GetLastErrMsg() also pays for the interpreter: CPython 3.11
specializes a call of a built-in method only on an instance of the exact class
that defines it, and DllMainService is a Python subclass by design. The row
"called from C" compares the two C functions without that difference.

Ratios are ours / peer: lower is faster for us.
"""
import ctypes
import os

import _ctimer
import _report
import vorn.standin
from vorn.services._root_library_service import _DllMainService
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services


class PlainSingleton(type):
    _instances = {}

    def __call__(cls, *args, **kwargs):
        if cls not in cls._instances:
            cls._instances[cls] = super().__call__(*args, **kwargs)
        return cls._instances[cls]


class Plain(metaclass=PlainSingleton):
    pass


def main():
    c = _ctimer.native()
    Services().initialize(vorn.standin.FOLDER)
    try:
        svc = DllMainService()
        Plain()
        lib = ctypes.CDLL(os.path.join(vorn.standin.FOLDER, "DllMain.dll"))
        # A typical message: short text, the rest of the 128 bytes blank.
        lib.Standin_SetLastErrMsg(b"SatKey 20221: satellite not found")
        lib.GetLastErrMsg.argtypes = [ctypes.c_char_p]
        lib.GetLastErrMsg.restype = None
        c.set_text_export(ctypes.cast(lib.GetLastErrMsg, ctypes.c_void_p).value)
        bare = c.bare_text
        assert svc.GetLastErrMsg() == bare() == "SatKey 20221: satellite not found"

        def via_ctypes():
            buf = ctypes.create_string_buffer(129)
            lib.GetLastErrMsg(buf)
            return buf.raw[:128].decode().rstrip()

        get_last = svc.GetLastErrMsg
        slot = _ctimer.slot_address(_DllMainService, "GetLastErrMsg")
        rows = [
            ("DllMainService()", _ctimer.best(DllMainService), "plain Python singleton", _ctimer.best(Plain)),
            ("svc.GetLastErrMsg()", _ctimer.best(lambda: svc.GetLastErrMsg()),
             "bare C function, same call", _ctimer.best(lambda: bare())),
            ("svc.GetLastErrMsg()", _ctimer.best(lambda: svc.GetLastErrMsg()),
             "ctypes GetLastErrMsg + decode", _ctimer.best(via_ctypes)),
            ("bound GetLastErrMsg, no lambda", _ctimer.best(get_last), "bare C function, no lambda",
             _ctimer.best(bare)),
            ("bound GetLastErrMsg called from C", _ctimer.best(c.loop_call, get_last),
             "bare C function called from C", _ctimer.best(c.loop_call, bare)),
            ("slot GetLastErrMsg from C, flag 0", _ctimer.best(c.loop_obj_flag, slot, svc, 0),
             "same slot, flag 1", _ctimer.best(c.loop_obj_flag, slot, svc, 1)),
        ]
        _report.table(rows)
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
