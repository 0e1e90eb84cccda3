"""Cost of the environment-constant service's methods and of its slots.

Peers: the same export called through ctypes from Python, and a bare
METH_FASTCALL C function making the same native call (built by _ctimer).
Goals: within 1.3 times the bare function, at least 10 times faster than
ctypes (ratio at most 0.10).

The singleton rows time how users reach the service, `EnvConstService()`
and `EnvConstService().EnvGetGeoConst(2)`, against the bare function; goals:
at most 0.75 and 2.3 times. For scale, the interpreter's call of a builtin
that it cannot specialize and that does nothing (`gc.isenabled()`): calling a
class is such a call.

The slot rows time the method-table call of EnvGetGeoIdx from C on a Python
subclass that does not override it, and on the EnvConstService facade (a
Python subclass by design), against the same call on an instance of the class
itself: the difference is what override dispatch costs such a subclass
(bench/dispatch.py has the other classes and every interpreter version).
"""
import ctypes
import functools
import gc
import os

import _ctimer
import _report
import vorn.standin
from vorn.services._earth_model_service import _EnvConstService
from vorn.services.env_const_service import EnvConstService
from vorn.services.services import Services


class Plain(_EnvConstService):
    pass


def main():
    native = _ctimer.native()
    Services().initialize(vorn.standin.FOLDER)
    try:
        env = EnvConstService()
        sub = Plain()
        sub_free = _EnvConstService()
        lib = ctypes.CDLL(os.path.join(vorn.standin.FOLDER, "EnvConst.dll"))
        lib.EnvGetGeoIdx.restype = ctypes.c_int32
        lib.EnvGetGeoIdx.argtypes = []
        lib.EnvGetGeoConst.restype = ctypes.c_double
        lib.EnvGetGeoConst.argtypes = [ctypes.c_int32]
        address = lambda f: ctypes.cast(f, ctypes.c_void_p).value
        native.set_number_exports(address(lib.EnvGetGeoIdx), address(lib.EnvGetGeoConst))
        bare_i32, bare_double = native.bare_i32, native.bare_double_i32
        assert env.EnvGetGeoIdx() == bare_i32() and env.EnvGetGeoConst(2) == bare_double(2)

        best = functools.partial(_ctimer.best, number=300_000, repeat=3)
        (t_idx, t_bare_idx, t_ctypes_idx, t_facade_idx, t_singleton, t_const, t_bare_const,
         t_ctypes_const, t_facade_const, t_class, t_idiom, t_generic) = _ctimer.interleaved([
            lambda: best("e.EnvGetGeoIdx()", globals={"e": sub_free}),
            lambda: best("f()", globals={"f": bare_i32}),
            lambda: best("f()", globals={"f": lib.EnvGetGeoIdx}),
            lambda: best("e.EnvGetGeoIdx()", globals={"e": env}),
            lambda: best("S().EnvGetGeoIdx()", globals={"S": EnvConstService}),
            lambda: best("e.EnvGetGeoConst(2)", globals={"e": sub_free}),
            lambda: best("f(2)", globals={"f": bare_double}),
            lambda: best("f(2)", globals={"f": lib.EnvGetGeoConst}),
            lambda: best("e.EnvGetGeoConst(2)", globals={"e": env}),
            lambda: best("S()", globals={"S": EnvConstService}),
            lambda: best("S().EnvGetGeoConst(2)", globals={"S": EnvConstService}),
            lambda: best("f()", globals={"f": gc.isenabled}),
        ])
        # The export's own work (the stand-in records every call for the
        # tests), called from C; an extra argument is ignored by the callee.
        t_export = _ctimer.best(native.loop_ptr, address(lib.EnvGetGeoIdx), None,
                                number=300_000, repeat=25)

        slot = _ctimer.slot_address(_EnvConstService, "EnvGetGeoIdx")
        t_slot, t_slot_sub, t_slot_facade = _ctimer.interleaved([
            lambda: _ctimer.best(native.loop_i32_flag, slot, sub_free, 0, number=300_000, repeat=5),
            lambda: _ctimer.best(native.loop_i32_flag, slot, sub, 0, number=300_000, repeat=5),
            lambda: _ctimer.best(native.loop_i32_flag, slot, env, 0, number=300_000, repeat=5),
        ])

        _report.table([
            ("e.EnvGetGeoIdx()", t_idx, "bare METH_FASTCALL", t_bare_idx),
            ("e.EnvGetGeoIdx()", t_idx, "ctypes", t_ctypes_idx),
            ("e.EnvGetGeoConst(2)", t_const, "bare METH_FASTCALL", t_bare_const),
            ("e.EnvGetGeoConst(2)", t_const, "ctypes", t_ctypes_const),
            ("env.EnvGetGeoIdx()", t_facade_idx, "bare METH_FASTCALL", t_bare_idx),
            ("env.EnvGetGeoConst(2)", t_facade_const, "bare METH_FASTCALL", t_bare_const),
            ("EnvConstService().EnvGetGeoIdx()", t_singleton, "bare METH_FASTCALL", t_bare_idx),
            ("EnvConstService()", t_class, "bare METH_FASTCALL", t_bare_const),
            ("EnvConstService().EnvGetGeoConst(2)", t_idiom, "bare METH_FASTCALL", t_bare_const),
            ("gc.isenabled()", t_generic, "bare METH_FASTCALL", t_bare_const),
            ("slot EnvGetGeoIdx, Python subclass", t_slot_sub, "slot, the class itself", t_slot),
            ("slot EnvGetGeoIdx, env", t_slot_facade, "slot, the class itself", t_slot),
        ])
        _report.note("e: an _EnvConstService; env: the EnvConstService singleton, a Python subclass "
              "(the interpreter calls methods of such instances more slowly)")
        _report.note(f"the export itself costs {t_export:.1f} ns; without it, EnvGetGeoIdx() / ctypes = "
              f"{(t_idx - t_export) / (t_ctypes_idx - t_export):.2f}, / bare = "
              f"{(t_idx - t_export) / (t_bare_idx - t_export):.2f}")
        _report.note(f"singleton: EnvConstService() / bare = {t_class / t_bare_const:.2f} (goal: at most "
              f"0.75), the idiom {t_idiom / t_bare_const:.2f} (goal: at most 2.3); an unspecialized "
              f"call of a builtin doing nothing: {t_generic / t_bare_const:.2f}")
        _report.note(f"override dispatch on a subclass without an override: {t_slot_sub - t_slot:+.1f} ns "
              "per slot call (goal: at most 5 ns)")
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
