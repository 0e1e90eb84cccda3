"""Instances of the package's classes, for the hostile sweep and the leak
check: the arguments a callable takes, learnt from its own messages; an
instance of each class, made once; the registry brought up and down; the
public names of a class and what they are."""
import importlib
import os
import re
import types

import vorn.standin

HOME = os.getcwd()


# What the sweep hears of: each call before it is made (so that a crash can be
# named) and each broken contract. Nothing, unless the sweep says otherwise.
def before_call(case):
    pass


def on_finding(case, what):
    pass


def call(case, fn, *a, failed=None, **k):
    """Call, and accept only a result or an ordinary exception (then `failed`
    is returned); anything else is a finding."""
    before_call(case)
    try:
        return fn(*a, **k)
    except SystemError as e:
        on_finding(case, f"SystemError: {e}")
    except Exception:
        pass
    except BaseException as e:  # noqa: B036 - anything else is a finding
        on_finding(case, f"{type(e).__name__}: {e}")
    finally:
        if os.getcwd() != HOME:
            os.chdir(HOME)
    return failed


_ARITY = re.compile(r"takes (?:exactly|at least) (\d+) positional|missing (\d+) required positional"
                    r"|takes exactly one argument|(\d+) required positional argument"
                    r"|takes exactly (\d+) arguments")
_TYPED = re.compile(r"has incorrect type \(expected ([\w.]+),")
made = {}  # class: (the arguments it was made with, the instance or None)


def find_class(dotted):
    mod, _, name = dotted.rpartition(".")
    try:
        return getattr(importlib.import_module(mod), name)
    except Exception:
        return None


def learn(case, fn, limit=40):
    """Arguments that `fn` accepts, learnt from its own messages: the count,
    then numbers, text or instances where it asks for them. Returns
    (args, result, ok)."""
    args, tried, satisfied = [], set(), set()

    def attempt(a):
        before_call(case + " (learning)")
        try:
            return fn(*a), None
        except Exception as e:
            return None, e
        finally:
            if os.getcwd() != HOME:
                os.chdir(HOME)

    for _ in range(limit):
        result, err = attempt(args)
        if err is None:
            return args, result, True
        if isinstance(err, SystemError):
            on_finding(case, f"SystemError: {err}")
        if not isinstance(err, TypeError):
            return args, None, False
        msg = str(err)
        m = _ARITY.search(msg)
        if m and not args:
            args = [0] * int(next((g for g in m.groups() if g), 1))
            continue
        t = _TYPED.search(msg)
        b = re.search(r"argument (\d+) must be (\w+)", msg)
        if b and int(b.group(1)) <= len(args):
            args[int(b.group(1)) - 1] = {"str": "A", "tuple": (), "dict": {}}.get(b.group(2), 0.0)
            continue
        if t:
            plain = {"str": "A", "int": 0, "float": 0.0, "tuple": (), "list": [], "dict": {}}
            if t.group(1) in plain:
                inst, cls = plain[t.group(1)], type(plain[t.group(1)])
            else:
                cls = find_class(t.group(1))
                inst = make(cls) if isinstance(cls, type) else None
            name = re.search(r"Argument '(\w+)'", msg)
            if inst is None or not name:
                return args, None, False
            # The position of the argument named: where the message moves on.
            for i in range(len(args)):
                if (i, cls) in tried or type(args[i]) is cls:
                    continue
                trial = args[:i] + [inst] + args[i + 1:]
                result, err = attempt(trial)
                moved_on = isinstance(err, TypeError) and not any(
                    f"'{n}'" in str(err) for n in satisfied | {name.group(1)}) and not any(
                    w in str(err) for w in ("required", "real number", "Expected str"))
                if err is None or moved_on:
                    tried.add((i, cls))
                    satisfied.add(name.group(1))
                    args = trial
                    break
            else:
                return args, None, False
            continue
        want = "A" if "str" in msg else 0.0 if ("real number" in msg or "float" in msg) else None
        if want is None:
            return args, None, False
        for i, a in enumerate(args):
            if (i, type(want)) not in tried and type(a) is not type(want):
                tried.add((i, type(want)))
                args[i] = want
                break
        else:
            return args, None, False
    return args, None, False


def _seeds():
    """Arguments that the messages cannot teach: values that must make sense."""
    from vexlib.vector3 import Vector3
    return {"vorn.astro.lambert_pykep.LambertProblem":
            [Vector3(1.0, 0.0, 0.0), Vector3(0.0, 1.0, 0.0), 1.0, 1.0]}


def make(cls):
    """An instance of `cls` (None when it cannot be made)."""
    if cls in made:
        return made[cls][1]
    made[cls] = ((), None)
    seed = _seeds().get(f"{cls.__module__}.{cls.__qualname__}")
    if seed is not None:
        obj = call(f"{cls.__qualname__}(seed)", cls, *seed)
        if isinstance(obj, cls):
            made[cls] = (tuple(seed), obj)
            return obj
    args, obj, ok = learn(f"{cls.__module__}.{cls.__qualname__}()", cls)
    if ok and isinstance(obj, cls):
        made[cls] = (tuple(args), obj)
        return obj
    return None


def ctor_args(cls):
    make(cls)
    return list(made.get(cls, ((), None))[0])


def make_fresh(cls):
    """Another instance of `cls`, made as the first was (None when it fails)."""
    args = ctor_args(cls)
    obj = call(f"{cls.__qualname__}() fresh", cls, *args)
    return obj if isinstance(obj, cls) else None


def public_names(cls):
    """What `cls` and its bases offer, the names that end or release things last."""
    names = set()
    for k in cls.__mro__:
        if k is object or k is type:
            continue
        for n in vars(k):
            if not n.startswith("__") or n in ("__reduce__", "__reduce_ex__", "__setstate__",
                                                "__getitem__", "__setitem__", "__len__",
                                                "__call__", "__getstate__"):
                names.add(n)
    last = ("deinit", "shutdown", "clear", "remove", "free", "del", "setstate")
    return sorted(names, key=lambda n: (any(w in n.lower() for w in last), n))


def attribute(cls, name):
    for k in cls.__mro__:
        if name in vars(k):
            return vars(k)[name]
    return None


def is_property(d):
    return isinstance(d, (types.GetSetDescriptorType, types.MemberDescriptorType, property))


def registry():
    """The registry, made anew when hostile calls have broken the instance."""
    from vorn.services.services import Services
    reg = Services()
    try:
        reg.is_initialized, reg._service_list
        return reg
    except Exception:
        type(reg)._deleteInstance(type(reg))
        return Services()


def registry_up():
    reg = registry()
    if not reg.is_initialized:
        call("registry initialize", reg.initialize, vorn.standin.FOLDER)
    os.chdir(HOME)


def registry_down():
    reg = registry()
    call("registry deinitialize", reg.deinitialize)
    if reg.is_initialized or reg._service_list:
        call("registry deinitialize again", reg.deinitialize)
    os.chdir(HOME)
