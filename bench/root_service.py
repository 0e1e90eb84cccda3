"""Cost of reaching the root-library service and its last error message.

Every error recorded on a key calls DllMainService() and GetLastErrMsg(), so
both sit on the error path. Peers: a plain Python singleton metaclass, and the
same export called through ctypes from Python.
"""
import ctypes
import os
import timeit

import vorn.standin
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


def best(stmt, number=200_000, repeat=7):
    return min(timeit.repeat(stmt, number=number, repeat=repeat)) / number * 1e9


def main():
    Services().initialize(vorn.standin.FOLDER)
    try:
        DllMainService()
        Plain()
        lib = ctypes.CDLL(os.path.join(vorn.standin.FOLDER, "DllMain.dll"))
        lib.GetLastErrMsg.argtypes = [ctypes.c_char_p]
        lib.GetLastErrMsg.restype = None

        def via_ctypes():
            buf = ctypes.create_string_buffer(129)
            lib.GetLastErrMsg(buf)
            return buf.raw[:128].decode().rstrip()

        rows = [
            ("DllMainService()", best(DllMainService), "plain Python singleton", best(Plain)),
            ("DllMainService().GetLastErrMsg()", best(lambda: DllMainService().GetLastErrMsg()),
             "ctypes GetLastErrMsg + decode", best(via_ctypes)),
        ]
        for ours, t_ours, peer, t_peer in rows:
            print(f"{ours:36s} {t_ours:8.1f} ns   {peer:32s} {t_peer:8.1f} ns   ratio {t_ours / t_peer:.2f}")
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
