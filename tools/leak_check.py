"""Memory stays flat: every public operation of every module of the installed
`vorn` and `vexlib` packages (constructors, module functions, methods and
property reads and writes, each on a valid path and on an error path), plus
pickling, re-imports and registry cycles, repeated N times (10^5 by default,
VORN_LEAK_N to change) with the growth of the traced Python memory
(tracemalloc) and of the resident size measured after a warm-up. One child
process per module, one per CPU at a time unless --jobs (or VORN_LEAK_JOBS)
asks for another number. Exits 1 when an operation grows.

    python tools/leak_check.py                 every module
    python tools/leak_check.py vexlib.vector3  the modules named
    python tools/leak_check.py --jobs 2        two children at a time
"""
import argparse
import concurrent.futures
import gc
import json
import os
import pathlib
import pickle
import pkgutil
import subprocess
import sys
import tempfile
import time
import tracemalloc

REPO = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests"))

N = int(os.environ.get("VORN_LEAK_N", "100000"))
SECONDS = float(os.environ.get("VORN_LEAK_SECONDS", "1.0"))
BATCH = 500
# Allowed growth (see `growing`): a leak of one small object per call is
# 3 MB at 10^5 calls; allocator and arena noise is well below the limits.


def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def operations(name):
    """(label, callable) for every operation of module `name`."""
    import importlib

    from support import instances
    mod = importlib.import_module(name)
    instances.registry_up()
    classes = [v for v in vars(mod).values() if isinstance(v, type) and v.__module__ == name]
    for k, fn in sorted(vars(mod).items()):
        if callable(fn) and not isinstance(fn, type) and getattr(fn, "__module__", name) == name \
                and not k.startswith("_"):
            args, _, ok = instances.learn(k, fn)
            if ok:
                yield f"{k}()", lambda fn=fn, args=args: fn(*args)
            yield f"{k}(None...)", lambda fn=fn, n=len(args): fn(*([None] * max(n, 1)))
    for cls in classes:
        obj = instances.make(cls)
        args = instances.ctor_args(cls)
        q = cls.__qualname__
        if obj is None:
            continue
        yield f"{q}()", lambda cls=cls, args=args: cls(*args)
        yield f"{q}(None...)", lambda cls=cls, n=len(args): cls(*([None] * max(n, 1)))
        if instances.call(f"{q} pickle", pickle.dumps, obj) is not None:
            yield f"pickle {q}", lambda obj=obj: pickle.loads(pickle.dumps(obj))
        else:
            yield f"pickle {q} (refused)", lambda obj=obj: pickle.dumps(obj)
        for attr in instances.public_names(cls):
            d = instances.attribute(cls, attr)
            if instances.is_property(d):
                value = instances.call(f"{q}.{attr}", getattr, obj, attr)
                yield f"{q}.{attr}", lambda obj=obj, attr=attr: getattr(obj, attr)
                if getattr(d, "__set__", None) is not None:
                    yield f"{q}.{attr} = same", lambda obj=obj, a=attr, v=value: setattr(obj, a, v)
                    yield f"{q}.{attr} = object()", lambda obj=obj, a=attr: setattr(obj, a, object())
                    yield f"del {q}.{attr}", lambda obj=obj, a=attr: delattr(obj, a)
                continue
            if attr.startswith("_") and not attr.startswith("__"):
                continue
            bound = instances.call(f"{q}.{attr}", getattr, obj, attr)
            if not callable(bound) or isinstance(bound, type) or attr in ("__reduce_ex__",):
                continue
            margs, _, ok = instances.learn(f"{q}.{attr}", bound)
            if ok:
                yield f"{q}.{attr}()", lambda b=bound, a=margs: b(*a)
            yield f"{q}.{attr}(object()...)", lambda b=bound, n=len(margs): b(*([object()] * max(n, 1)))


_removers = []
_keepers = []
_registered = [0]


def housekeeping():
    """Drop what operations keep by design: services registered beyond those
    of the start, objects loaded into the native libraries, errors recorded
    on keys."""
    from vorn.services.services import Services
    services = Services()._service_list
    while len(services) > _registered[0]:
        try:
            services.pop().deinitialize()
        except Exception:
            pass
    for obj in _keepers:
        del obj.errors[:]
    for remove in _removers:
        try:
            remove()
        except Exception:
            pass


def measure(op):
    """(traced growth, resident growth, calls) over N calls, or as many as
    fit in SECONDS (operations that load native libraries are slow)."""
    from vorn.services.services import Services
    services = Services()._service_list
    _registered[0] = base = len(services)

    def batch(k):
        for _ in range(k):
            try:
                op()
            except Exception:
                pass
            if len(services) > base:
                housekeeping()
    for _ in range(3):
        batch(BATCH)
        housekeeping()
    gc.collect()
    t0, r0 = tracemalloc.get_traced_memory()[0], rss()
    done = 0
    start = time.perf_counter()
    while done < N and time.perf_counter() - start < SECONDS:
        batch(min(BATCH, N - done))
        done += min(BATCH, N - done)
        housekeeping()
    gc.collect()
    return tracemalloc.get_traced_memory()[0] - t0, rss() - r0, done


def growing(traced, resident, calls):
    return traced > max(16 * 1024, calls // 4) or resident > max(2 * 1024 * 1024, calls * 8)


def child(name, out):
    import importlib

    from support import instances
    from vorn.services.services import Services
    tracemalloc.start()
    results = []
    ops = list(operations(name))
    _removers.extend(getattr(obj, m) for obj in [o for _, o in instances.made.values() if o is not None]
                     for m in dir(obj) if m.endswith("RemoveAll"))
    _keepers.extend(o for _, o in instances.made.values() if isinstance(getattr(o, "errors", None), list))

    def reimport():
        saved = sys.modules.pop(name)
        try:
            importlib.import_module(name)
        except Exception:
            pass
        sys.modules[name] = saved

    def cycle():
        instances.registry_down()
        instances.registry_up()
    ops += [(f"re-import {name}", reimport)]
    if name == "vorn.services.services":
        ops += [("registry cycle", cycle),
                ("Services().initialize_service(None)",
                 lambda: Services().initialize_service(None))]
    start = time.perf_counter()
    for label, op in ops:
        m = measure(op)
        for _ in range(2):
            # Caches and high-water marks fill once; a leak grows every time.
            if growing(*m):
                m = measure(op)
        results.append((label, *m))
        os.chdir(instances.HOME)
    with open(out, "w") as f:
        json.dump({"results": results, "seconds": time.perf_counter() - start}, f)


def run_one(name, folder):
    out = os.path.join(folder, name + ".json")
    work = os.path.join(folder, name + ".cwd")
    os.mkdir(work)
    proc = subprocess.run([sys.executable, __file__, "--child", name, out], cwd=work,
                          capture_output=True)
    try:
        return json.loads(pathlib.Path(out).read_text()), proc
    except (OSError, ValueError):
        return None, proc


def positive(text):
    n = int(text)
    if n < 1:
        raise argparse.ArgumentTypeError(f"{n} is not a number of children")
    return n


def main(argv):
    if argv[:1] == ["--child"]:
        return child(argv[1], argv[2])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("modules", nargs="*", help="the modules to check (default: every one)")
    parser.add_argument("-j", "--jobs", type=positive,
                        help="children at a time (default: VORN_LEAK_JOBS, else one per CPU)")
    args = parser.parse_args(argv)
    if args.jobs is None:
        try:
            args.jobs = positive(os.environ.get("VORN_LEAK_JOBS") or os.cpu_count() or 2)
        except (ValueError, argparse.ArgumentTypeError):
            parser.error(f"VORN_LEAK_JOBS={os.environ['VORN_LEAK_JOBS']!r} is not a number of children")
    import vexlib
    import vorn
    names = args.modules or sorted(m.name for pkg in (vorn, vexlib)
                                   for m in pkgutil.walk_packages(pkg.__path__, pkg.__name__ + "."))
    failed = count = total = short = 0
    start = time.perf_counter()
    with tempfile.TemporaryDirectory(prefix="vorn-leaks-") as folder:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = {n: pool.submit(run_one, n, folder) for n in names}
            for n in names:
                result, proc = futures[n].result()
                if result is None:
                    failed += 1
                    print(f"{n}: child failed ({proc.returncode})\n"
                          f"{proc.stderr.decode(errors='replace')[-2000:]}")
                    continue
                for label, traced, resident, calls in result["results"]:
                    count += 1
                    total += calls
                    short += calls < N
                    if growing(traced, resident, calls):
                        failed += 1
                        print(f"LEAK {n}: {label}: traced +{traced} B, resident +{resident} B "
                              f"over {calls} calls")
    print(f"leak check: {len(names)} modules, {count} operations, {total} calls "
          f"({N} each; {short} slow ones stopped after {SECONDS} s), {failed} growing, "
          f"{time.perf_counter() - start:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
