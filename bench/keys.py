"""Cost of key objects and of building a key list.

Peers: a plain Python key class with the same fields and the same
set_key_and_verify, and a Python build loop over an array of native keys.
The list is filled as a native call would (one copy into its buffer) and built
through its method table, as the services do.
"""
import array
import ctypes
import timeit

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


def slot(cls, n, restype):
    api = ctypes.pythonapi
    api.PyCapsule_GetPointer.restype = ctypes.c_void_p
    api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    table = api.PyCapsule_GetPointer(cls.__dict__["__pyx_vtable__"], None)
    address = ctypes.c_void_p.from_address(table + n * ctypes.sizeof(ctypes.c_void_p)).value
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object)(address)


def best(fn, number, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def main():
    def ours_key():
        ObsKey().set_key_and_verify(42)

    def plain_key():
        PlainKey().set_key_and_verify(42)

    native = array.array("q", range(1, N + 1))
    src, nbytes = native.buffer_info()[0], N * native.itemsize
    to_ptr, build = slot(ObsKeyList, 0, ctypes.c_void_p), slot(ObsKeyList, 1, ctypes.py_object)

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
    rows = [
        ("ObsKey().set_key_and_verify(42)", best(ours_key, 200_000) * 1e9, "ns",
         best(plain_key, 200_000) * 1e9),
        (f"ObsKeyList({N}) fill + build", best(ours_list, 5) * 1e3, "ms",
         best(plain_list, 5) * 1e3),
    ]
    for name, ours, unit, plain in rows:
        print(f"{name:36s} {ours:9.2f} {unit}   plain Python {plain:9.2f} {unit}   ratio {ours / plain:.2f}")


if __name__ == "__main__":
    main()
