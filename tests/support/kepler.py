"""Two-body references for the Lambert tests: a Kepler propagator by
universal variables, written independently of the solvers, and pykep's
Lambert solver when it can be loaded."""
import glob
import importlib.util
import math
import os

MU = 398600.4418  # km^3/s^2


def _stumpff(z):
    if abs(z) < 1e-6:
        return 1 / 2 - z / 24 + z * z / 720, 1 / 6 - z / 120 + z * z / 5040
    if z > 0:
        q = math.sqrt(z)
        return (1 - math.cos(q)) / z, (q - math.sin(q)) / q ** 3
    q = math.sqrt(-z)
    return (math.cosh(q) - 1) / -z, (math.sinh(q) - q) / q ** 3


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def propagate(r0, v0, t, mu=MU):
    """Position (km) after t seconds on the two-body orbit through r0, v0."""
    r0n = math.sqrt(_dot(r0, r0))
    vr0 = _dot(r0, v0) / r0n
    alpha = 2 / r0n - _dot(v0, v0) / mu
    smu = math.sqrt(mu)
    if alpha > 1e-12:
        # Whole periods change nothing; dropping them keeps the root near home.
        t = math.fmod(t, 2 * math.pi / (smu * alpha ** 1.5))

    def kepler(chi):  # time equation and its derivative (the radius, > 0)
        z = alpha * chi * chi
        c, s = _stumpff(z)
        f = (r0n * vr0 / smu * chi * chi * c + (1 - alpha * r0n) * chi ** 3 * s
             + r0n * chi - smu * t)
        return f, r0n * vr0 / smu * chi * (1 - z * s) + (1 - alpha * r0n) * chi * chi * c + r0n

    # The time grows with chi: bracket the root, then Newton kept inside it.
    lo, hi = -1.0, 1.0
    while kepler(lo)[0] > 0:
        lo *= 2
    while kepler(hi)[0] < 0:
        hi *= 2
    chi = (lo + hi) / 2
    for _ in range(500):
        f, df = kepler(chi)
        if f == 0:
            break
        if f < 0:
            lo = chi
        else:
            hi = chi
        nxt = chi - f / df
        if not lo < nxt < hi:
            nxt = (lo + hi) / 2
        if abs(nxt - chi) <= 1e-15 * max(1.0, abs(chi)):
            chi = nxt
            break
        chi = nxt
    else:
        raise AssertionError("Kepler's equation did not converge")
    c, s = _stumpff(alpha * chi * chi)
    f = 1 - chi * chi / r0n * c
    g = t - chi ** 3 * s / smu
    return [f * p + g * v for p, v in zip(r0, v0)]


def _load_pykep_core():
    """pykep's compiled core and None, or None and why it is missing."""
    # pykep's package import needs data files a wheel may lack; its compiled
    # core holds the Lambert solver and loads on its own.
    spec = importlib.util.find_spec("pykep")
    if spec is None:
        return None, "pykep is not installed"
    for folder in spec.submodule_search_locations or ():
        for path in glob.glob(os.path.join(folder, "core.*.so")):
            core_spec = importlib.util.spec_from_file_location("pykep.core", path)
            try:
                core = importlib.util.module_from_spec(core_spec)
                core_spec.loader.exec_module(core)
            except ImportError as e:
                return None, f"pykep's compiled core does not load ({e})"
            return core, None
    return None, "pykep's compiled core does not load (no core module in the package)"


# pykep is None where it cannot be used; PYKEP_MISSING then says why.
pykep, PYKEP_MISSING = _load_pykep_core()


# ---- a high-precision reference ---------------------------------------------

def propagate_exact(r0, v0, t, mu=MU, digits=50):
    """Position (km, as mpmath numbers) after t seconds on the two-body orbit
    through r0, v0, the inputs taken as the exact binary numbers they are and
    Kepler's equation solved at `digits` digits: the truth that a solver's
    answer is held against, independent of the double-precision code."""
    import mpmath
    mp = mpmath.mp
    with mpmath.workdps(digits + 10):
        r0 = [mp.mpf(c) for c in r0]
        v0 = [mp.mpf(c) for c in v0]
        t, mu = mp.mpf(t), mp.mpf(mu)
        r0n = mp.sqrt(sum(c * c for c in r0))
        smu = mp.sqrt(mu)
        sigma0 = sum(p * v for p, v in zip(r0, v0)) / smu
        alpha = 2 / r0n - sum(c * c for c in v0) / mu
        if alpha > 0:
            t = mp.fmod(t, 2 * mp.pi / (smu * alpha ** mp.mpf(1.5)))

        def stumpff(z):
            if abs(z) < mp.mpf(10) ** -8:
                return (sum((-z) ** k / mp.factorial(2 * k + 2) for k in range(12)),
                        sum((-z) ** k / mp.factorial(2 * k + 3) for k in range(12)))
            q = mp.sqrt(abs(z))
            if z > 0:
                return (1 - mp.cos(q)) / z, (q - mp.sin(q)) / q ** 3
            return (mp.cosh(q) - 1) / -z, (mp.sinh(q) - q) / q ** 3

        def kepler(chi):  # time equation (times sqrt(mu)) and its slope, the radius
            z = alpha * chi * chi
            c, s = stumpff(z)
            f = (sigma0 * chi * chi * c + (1 - alpha * r0n) * chi ** 3 * s + r0n * chi
                 - smu * t)
            return f, sigma0 * chi * (1 - z * s) + (1 - alpha * r0n) * chi * chi * c + r0n

        # The time grows with chi: bracket, then Newton kept inside the bracket.
        lo, hi = mp.mpf(-1), mp.mpf(1)
        while kepler(lo)[0] > 0:
            lo *= 2
        while kepler(hi)[0] < 0:
            hi *= 2
        chi = (lo + hi) / 2
        tol = mp.mpf(10) ** -(digits + 5)
        for _ in range(2000):
            f, df = kepler(chi)
            if f < 0:
                lo = chi
            elif f > 0:
                hi = chi
            nxt = chi - f / df
            if not lo <= nxt <= hi:
                nxt = (lo + hi) / 2
            if abs(nxt - chi) <= tol * max(1, abs(chi)):
                chi = nxt
                break
            chi = nxt
        else:
            raise AssertionError("Kepler's equation did not converge at high precision")
        c, s = stumpff(alpha * chi * chi)
        f = 1 - chi * chi / r0n * c
        g = t - chi ** 3 * s / smu
        return [f * p + g * v for p, v in zip(r0, v0)]


def miss(r1, v1, r2, tof, mu=MU):
    """How far v1 at r1, flown for tof seconds, lands from r2, relative to
    |r2|: the residual of a Lambert solution, by the high-precision
    propagator (a float)."""
    import mpmath
    with mpmath.workdps(60):
        end = propagate_exact(r1, v1, tof, mu)
        r2 = [mpmath.mpf(c) for c in r2]
        return float(mpmath.sqrt(sum((a - b) ** 2 for a, b in zip(end, r2)))
                     / mpmath.sqrt(sum(c * c for c in r2)))
