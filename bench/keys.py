"""Cost of key objects and of building a key list.

Peers: a plain Python key class with the same fields and the same
set_key_and_verify, and a Python build loop over an array of native keys.
The list is filled as a native call would (one copy into its buffer) and built
through its method table, as the services do. Slots are timed from C (see
_ctimer.py): set_key_and_verify on a Python subclass without an override
against the exact class shows what the override check costs.

Ratios are ours / peer: lower is faster for us.
"""
import array
import ctypes

import _ctimer
import _report
from vorn.data.keys.sighting_tag import ObsKey
from vorn.data.keys.sighting_tag_list import ObsKeyList

N = 100_000


class PlainKey:
    def __init__(self, *args, **kwargs):
        self.has_errors = False
        self.is_loaded = False
        self.errors = []
        self.key = -1

    def add_error(self, error_value):
        self.has_errors = True
        self.errors.append(error_value)

    def set_key_and_verify(self, key):
        self.key = key
        if key > 0:
            self.is_loaded = True
        else:
            self.add_error(key)


class SubKey(ObsKey):
    pass


def main():
    c = _ctimer.native()

    def ours_key():
        ObsKey().set_key_and_verify(42)

    def plain_key():
        PlainKey().set_key_and_verify(42)

    native = array.array("q", range(1, N + 1))
    src, nbytes = native.buffer_info()[0], N * native.itemsize
    to_ptr = _ctimer.slot(ObsKeyList, 0, ctypes.c_void_p)
    build = _ctimer.slot(ObsKeyList, 1, ctypes.py_object)

    def ours_list():
        lst = ObsKeyList(N)
        ctypes.memmove(to_ptr(lst), src, nbytes)
        build(lst)
        return lst

    def plain_list():
        buf = array.array("q", bytes(nbytes))
        ctypes.memmove(buf.buffer_info()[0], src, nbytes)
        tags = []
        for v in buf:
            k = PlainKey()
            k.set_key_and_verify(v)
            tags.append(k)
        return tags

    assert [k.key for k in ours_list().sighting_tags] == [k.key for k in plain_list()]
    verify = _ctimer.slot_address(ObsKey, 1)
    _report.table([
        ("ObsKey().set_key_and_verify(42)", _ctimer.best(ours_key),
         "plain Python key", _ctimer.best(plain_key)),
        (f"ObsKeyList({N}) fill + build, per key", _ctimer.best(ours_list, number=5) / N,
         "plain Python loop, per key", _ctimer.best(plain_list, number=5) / N),
        ("slot set_key_and_verify from C, subclass, flag 0",
         _ctimer.best(c.loop_obj_i64_flag, verify, SubKey(), 42, 0),
         "same slot, exact ObsKey, flag 0", _ctimer.best(c.loop_obj_i64_flag, verify, ObsKey(), 42, 0)),
    ])


if __name__ == "__main__":
    main()
