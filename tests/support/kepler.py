"""Two-body references for the Lambert tests: a Kepler propagator by
universal variables, written independently of the solvers, and pykep's
Lambert solver when it can be loaded."""
import glob
import importlib.util
import math
import os

MU = 398600.4418  # km^3/s^2


class _Doubles:
    """The arithmetic of `propagate`: doubles, as `math` gives them."""
    number = float
    sqrt, cos, sin, cosh, sinh, fmod, log10, pi = (math.sqrt, math.cos, math.sin, math.cosh,
                                                   math.sinh, math.fmod, math.log10, math.pi)
    series_below, series_terms, tolerance = 1e-6, 3, 1e-15


def _stumpff(z, m):
    """C(z) and S(z), by their series near zero, where the closed forms cancel."""
    if abs(z) < m.series_below:
        return (sum((-z) ** k / math.factorial(2 * k + 2) for k in range(m.series_terms)),
                sum((-z) ** k / math.factorial(2 * k + 3) for k in range(m.series_terms)))
    if z > 0:
        q = m.sqrt(z)
        return (1 - m.cos(q)) / z, (q - m.sin(q)) / q ** 3
    q = m.sqrt(-z)
    return (m.cosh(q) - 1) / -z, (m.sinh(q) - q) / q ** 3


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def _flown(r0, v0, t, mu, m):
    """Position after t seconds on the two-body orbit through r0, v0, in the
    arithmetic m, and how many decimal digits cancellation may have cost on
    the way (whole periods dropped, terms of the time equation and of the
    position far larger than their sum)."""
    r0, v0 = [m.number(c) for c in r0], [m.number(c) for c in v0]
    t, mu = m.number(t), m.number(mu)
    r0n = m.sqrt(_dot(r0, r0))
    vr0 = _dot(r0, v0) / r0n
    alpha = 2 / r0n - _dot(v0, v0) / mu
    smu = m.sqrt(mu)
    lost = 0.0
    if alpha > 0:
        # Whole periods change nothing; dropping them keeps the root near home.
        period = 2 * m.pi / (smu * alpha ** 1.5)
        lost = max(lost, float(m.log10(max(1, abs(t) / period))))
        t = m.fmod(t, period)
    if t == 0:
        return r0, lost

    def terms(chi):  # the terms of the time equation, which sum to sqrt(mu) t at the root
        c, s = _stumpff(alpha * chi * chi, m)
        return r0n * vr0 / smu * chi * chi * c, (1 - alpha * r0n) * chi ** 3 * s, r0n * chi

    def kepler(chi):  # time equation and its derivative (the radius, > 0)
        z = alpha * chi * chi
        c, s = _stumpff(z, m)
        f = (r0n * vr0 / smu * chi * chi * c + (1 - alpha * r0n) * chi ** 3 * s
             + r0n * chi - smu * t)
        return f, r0n * vr0 / smu * chi * (1 - z * s) + (1 - alpha * r0n) * chi * chi * c + r0n

    # The time grows with chi and is 0 at chi = 0: the root lies on the side
    # of t, at first near sqrt(mu) t / r0 (the slope there), within a
    # revolution on an ellipse and where the hyperbolic anomaly is about 1
    # on a hyperbola (beyond, the terms grow as its exponential).
    sign = 1 if t > 0 else -1
    reach = smu * abs(t) / r0n
    if alpha > 0:
        reach = min(reach, 2 * m.pi / m.sqrt(alpha))
    elif alpha < 0:
        reach = min(reach, 1 / m.sqrt(-alpha))
    lo, hi = m.number(0), reach
    for _ in range(4000):
        if sign * kepler(sign * hi)[0] >= 0:
            break
        lo, hi = hi, 2 * hi
    else:
        raise AssertionError("Kepler's equation could not be bracketed")
    # Newton kept inside the bracket; a bisection wherever two steps have not
    # halved it, so that the bracket closes at least a bit every three steps.
    lo, hi = (lo, hi) if sign > 0 else (-hi, -lo)
    chi, widths = (lo + hi) / 2, [hi - lo] * 2
    for _ in range(4000):
        f, df = kepler(chi)
        if f == 0:
            break
        if f < 0:
            lo = chi
        else:
            hi = chi
        nxt = chi - f / df
        if not lo < nxt < hi or hi - lo > widths[-2] / 2:
            nxt = (lo + hi) / 2
        widths.append(hi - lo)
        if abs(nxt - chi) <= m.tolerance * abs(chi) or hi - lo <= m.tolerance * abs(chi):
            chi = nxt
            break
        chi = nxt
    else:
        raise AssertionError("Kepler's equation did not converge")
    big = max(abs(x) for x in terms(chi))
    lost = max(lost, float(m.log10(max(1, big / (smu * abs(t))))))
    c, s = _stumpff(alpha * chi * chi, m)
    f = 1 - chi * chi / r0n * c
    g = t - chi ** 3 * s / smu
    end = [f * p + g * v for p, v in zip(r0, v0)]
    speed = m.sqrt(_dot(v0, v0))
    big = max(r0n, abs(chi * chi * c), abs(t) * speed, abs(chi ** 3 * s / smu) * speed)
    size = m.sqrt(_dot(end, end))
    if size > 0:
        lost = max(lost, float(m.log10(max(1, big / size))))
    return end, lost


def propagate(r0, v0, t, mu=MU):
    """Position (km) after t seconds on the two-body orbit through r0, v0."""
    return _flown(r0, v0, t, mu, _Doubles)[0]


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
    answer is held against, independent of the double-precision solvers.
    Worked with as many more digits as cancellation costs on the way."""
    import mpmath

    extra = 10
    for _ in range(6):
        class Digits:
            number = mpmath.mpf
            sqrt, cos, sin, cosh, sinh, fmod, log10 = (mpmath.sqrt, mpmath.cos, mpmath.sin,
                                                       mpmath.cosh, mpmath.sinh, mpmath.fmod,
                                                       mpmath.log10)
            series_below, series_terms = mpmath.mpf(10) ** -8, 12
            tolerance = mpmath.mpf(10) ** -(digits + extra)

        with mpmath.workdps(digits + extra):
            Digits.pi = +mpmath.pi
            end, lost = _flown(r0, v0, t, mu, Digits)
        if lost + 5 <= extra:
            return end
        # (What too few digits made of the root can claim any loss: at most
        # four times as many digits at a time.)
        extra = min(max(2 * extra, int(lost) + 15), 4 * extra)
        if extra > 1000:
            break
    raise AssertionError("the propagation cancels more digits than it can carry")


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


def moved(r1, v1, tof, by, mu=MU):
    """How far a relative change `by` of the departure speed moves the end of
    the flight, in km: what the rounding of v1 alone is answerable for on
    flights so long that it moves the arrival a long way (a float)."""
    import mpmath
    with mpmath.workdps(60):
        a = propagate_exact(r1, v1, tof, mu)
        b = propagate_exact(r1, [mpmath.mpf(c) * (1 + mpmath.mpf(by)) for c in v1], tof, mu)
        return float(mpmath.sqrt(sum((p - q) ** 2 for p, q in zip(a, b))))


def revolutions(r1, v1, tof, mu=MU):
    """Complete revolutions made in tof seconds on the orbit through r1, v1,
    the velocity taken as the exact binary numbers it is (0 off an ellipse)."""
    import mpmath
    with mpmath.workdps(60):
        r, v = [mpmath.mpf(c) for c in r1], [mpmath.mpf(c) for c in v1]
        alpha = 2 / mpmath.sqrt(sum(c * c for c in r)) - sum(c * c for c in v) / mu
        if alpha <= 0:
            return 0
        return int(mpmath.floor(tof * mpmath.sqrt(mu) * alpha ** 1.5 / (2 * mpmath.pi)))
