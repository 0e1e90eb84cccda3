// Lambert solvers: the native entry points of vorn.astro.lambert (their
// signatures, shared with importers) and the transfer geometry that every
// solver of the package checks before it iterates.
#pragma once
#include <Python.h>
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include "vexlib/vector3.hpp"
#include "vorn/runtime/entry_points.hpp"

namespace lambert {

// Entry points: first position, second position, time of flight (s), then
// for lambert_u and lambert_battin the direction of motion (nonzero:
// prograde, about +z), then the dispatch flag that entry points ignore.
// Each returns a new (departure velocity, arrival velocity) tuple of Vector3,
// or null with the exception set.
using omfes_fn = PyObject* (*)(Vector3* r1, Vector3* r2, double tof, int skip_dispatch);
using solver_fn = PyObject* (*)(Vector3* r1, Vector3* r2, double tof, int prograde,
                                int skip_dispatch);
inline constexpr const char omfes_sig[] = "PyObject* (Vector3*, Vector3*, double, int)";
inline constexpr const char solver_sig[] = "PyObject* (Vector3*, Vector3*, double, int, int)";
inline constexpr vorn::entry_point<omfes_fn> lambert_omfes_entry{"vorn.astro.lambert",
                                                                 "lambert_omfes", omfes_sig};
inline constexpr vorn::entry_point<solver_fn> lambert_u_entry{"vorn.astro.lambert", "lambert_u",
                                                              solver_sig};
inline constexpr vorn::entry_point<solver_fn> lambert_battin_entry{"vorn.astro.lambert",
                                                                   "lambert_battin", solver_sig};

// The gravitational parameter of the earth (km^3/s^2) that the single-
// problem entry points solve with.
inline constexpr double mu_earth = 398600.4418;

inline constexpr const char* unresolved =
    "no transfer orbit could be resolved for these positions and time of flight";

struct vec {
    double x, y, z;
};
inline vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec operator*(double k, vec a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// |a|: the square root of a.a (at most an ulp more than hypot, at a third of
// its cost) where a.a neither overflows nor underflows, hypot beyond.
inline double norm(vec a) {
    double d = dot(a, a);
    return d < 1e300 && d > 1e-300 ? std::sqrt(d) : std::hypot(a.x, a.y, a.z);
}
inline vec cross(vec a, vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a b - c d to within about an ulp (Kahan's way, with fused multiply-adds).
inline double products_less(double a, double b, double c, double d) {
    double w = c * d;
    return std::fma(a, b, -w) + std::fma(-c, d, w);
}

// a x b with each component to within about an ulp: where a and b are nearly
// parallel or opposite, the plain products cancel and leave the plane and
// the angle between them with few digits.
inline vec exact_cross(vec a, vec b) {
    return {products_less(a.y, b.z, a.z, b.y), products_less(a.z, b.x, a.x, b.z),
            products_less(a.x, b.y, a.y, b.x)};
}

// Double-double numbers (hi + lo, |lo| within half an ulp of hi): about 32
// digits, for the tests a double's rounding cannot decide.
struct dd {
    double hi, lo;
};
inline dd quick_sum(double a, double b) {  // |a| >= |b|
    double s = a + b;
    return {s, b - (s - a)};
}
inline dd operator+(dd a, dd b) {
    double s = a.hi + b.hi, v = s - a.hi;
    double e = (a.hi - (s - v)) + (b.hi - v);
    return quick_sum(s, e + a.lo + b.lo);
}
inline dd operator-(dd a) { return {-a.hi, -a.lo}; }
inline dd operator*(dd a, dd b) {
    double p = a.hi * b.hi;
    return quick_sum(p, std::fma(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi));
}
inline dd exact_product(double a, double b) {
    double p = a * b;
    return {p, std::fma(a, b, -p)};
}
inline dd exact_dot(vec a, vec b) {
    return exact_product(a.x, b.x) + exact_product(a.y, b.y) + exact_product(a.z, b.z);
}
inline dd root(dd a) {
    double s = std::sqrt(a.hi);
    return quick_sum(s, (std::fma(-s, s, a.hi) + a.lo) / (2 * s));
}

// What every solver needs of the two positions, in units that keep every
// quantity of the problem near 1: lengths in a power of two near the larger
// position (an exact scaling), the gravitational parameter 1, so that times
// are in sqrt(L^3 / mu) and velocities in sqrt(mu / L). Positions of 1e-150
// km and a gravitational parameter of 1e300 then neither overflow nor
// underflow on the way. `check` refuses, with a ValueError, the inputs for
// which Lambert's problem has no transfer plane or no meaning, so that no
// solver iterates on NaN.
struct geometry {
    vec r1, r2;
    double r1n, r2n;  // lengths
    double c, s;      // chord and semi-perimeter
    vec h;            // r1 x r2, each component to about an ulp
    double hn;        // |r1 x r2|
    double tof;       // time of flight

    // The angle between the positions, in [0, pi], and whether the direction
    // of motion about +z goes that way.
    double short_angle() const { return std::atan2(hn, dot(r1, r2)); }
    bool short_way(bool prograde) const { return (h.z >= 0) == prograde; }

    // The sine and the cosine of half that angle, from |r1 x r2| and
    // r1n r2n -+ r1.r2 where these do not cancel: next to 180 degrees the
    // cosine of the rounded angle's half would keep few of its digits.
    void half_angle(double& sine, double& cosine) const {
        double p = r1n * r2n, d = dot(r1, r2);
        if (d >= 0) {
            cosine = std::sqrt((p + d) / (2 * p));
            sine = hn / std::sqrt(2 * p * (p + d));
        } else {
            sine = std::sqrt((p - d) / (2 * p));
            cosine = hn / std::sqrt(2 * p * (p - d));
        }
    }

    // r1n - r2n as (r1 - r2).(r1 + r2) / (r1n + r2n): the difference of the
    // rounded lengths is off by their rounding, which next to 0 and 360
    // degrees is no longer small beside the chord.
    double length_difference() const { return dot(r1 - r2, r1 + r2) / (r1n + r2n); }

    bool check(const Vector3* p1, const Vector3* p2, double tof_s, double mu) {
        const double in[6] = {p1->x, p1->y, p1->z, p2->x, p2->y, p2->z};
        double top = 0;
        for (double v : in) top = std::max(top, std::fabs(v));  // NaN leaves it
        for (double v : in)
            if (!std::isfinite(v)) return fail("the positions must be finite and below 1e150 km");
        if (!(tof_s > 0) || !std::isfinite(tof_s))
            return fail("the time of flight must be positive and finite");
        if (!(mu > 0) || !std::isfinite(mu))
            return fail("the gravitational parameter must be positive and finite");
        if ((in[0] == 0 && in[1] == 0 && in[2] == 0) || (in[3] == 0 && in[4] == 0 && in[5] == 0))
            return fail("a position is the zero vector");
        r1_km = {in[0], in[1], in[2]};
        mu_km = mu;
        tof_seconds = tof_s;
        // L = 2^k, the largest component in [1, 2); 2^-k in two factors
        // where it is beyond the range of a double.
        int k = std::ilogb(top);
        double down = pow2(-k / 2), down2 = pow2(-k - -k / 2);
        r1 = down2 * (down * vec{in[0], in[1], in[2]});
        r2 = down2 * (down * vec{in[3], in[4], in[5]});
        r1n = norm(r1);
        r2n = norm(r2);
        c = norm(r2 - r1);
        s = (r1n + r2n + c) / 2;
        h = exact_cross(r1, r2);
        hn = norm(h);
        if (!(std::max(r1n, r2n) * pow2(k) < 1e150))
            return fail("the positions must be finite and below 1e150 km");
        if (c == 0) return fail("the two positions coincide");
        // Beyond this the shorter position is next to the centre, where no
        // solver's rounding leaves a usable orbit. (A position so much
        // shorter that it scales to zero is too.)
        if (!(std::max(r1n, r2n) <= 1e10 * std::min(r1n, r2n)))
            return fail("the lengths of the positions differ by more than a factor 1e10");
        // Within 1e-12 rad of 0 or 180 degrees the plane of the transfer is
        // rounding noise.
        if (hn <= 1e-12 * r1n * r2n)
            return fail("the two positions are collinear with the centre: the transfer plane "
                        "is undefined");
        inv_r1n = 1 / r1n;
        inv_r2n = 1 / r2n;
        double mu_l = mu * (down * down2);  // mu / L
        if (k > -500 && k < 500 && mu_l > 1e-300 && mu_l < 1e300) {
            unit = std::sqrt(mu_l);
            tof = tof_s * (unit * (down * down2));
        } else {
            // sqrt(mu / L) = sqrt(f 2^e) 2^j, e = 0 or 1, from the exponents,
            // so that neither mu / L nor the time's unit has to be a double.
            int em;
            double f = std::frexp(mu, &em);
            int j = (em - k) >> 1;  // rounds down
            speed = std::sqrt(f * ((em - k) & 1 ? 2 : 1));
            speed_exp = j;
            unit = j > -1000 && j < 1000 ? std::ldexp(speed, j) : 0;
            int et;
            double ft = std::frexp(tof_s, &et);
            tof = std::ldexp(ft * speed, et + j - k);
        }
        if (tof == INFINITY) return fail(too_long);
        if (!(tof >= 1e-300)) return fail(too_short);
        return true;
    }

    // The velocity v in km/s; false, with a ValueError set, where a double
    // cannot hold it.
    bool in_km_s(vec& v) const {
        v = km_s(v);
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
        return fail("no transfer orbit could be resolved: its velocities exceed the range of a "
                    "double");
    }

    // Whether v1 at r1 and v2 at r2 lie on one conic: the same energy and
    // angular momentum. Catches what rounding makes of degenerate inputs (a
    // position next to the centre, say).
    // Both sides scale with the square of the speed: taken at a speed near
    // 1 (by a power of two, exactly), so that the squares of the speeds of
    // the fastest flights do not overflow.
    bool conic(vec v1, vec v2) const {
        double top = std::max({std::fabs(v1.x), std::fabs(v1.y), std::fabs(v1.z), std::fabs(v2.x),
                               std::fabs(v2.y), std::fabs(v2.z)});
        double down = 1, pull1 = inv_r1n, pull2 = inv_r2n;
        if (top > 1e100) {
            down = pow2(-std::ilogb(top));
            v1 = down * v1;
            v2 = down * v2;
            pull1 *= down * down;
            pull2 *= down * down;
        }
        double k1 = dot(v1, v1) / 2, k2 = dot(v2, v2) / 2;
        double e1 = k1 - pull1, e2 = k2 - pull2;
        vec h1 = cross(r1, v1), h2 = cross(r2, v2), dh = h1 - h2;
        return std::fabs(e1 - e2) <= 1e-8 * (k1 + k2 + pull1 + pull2) &&
               dot(dh, dh) <= 4e-16 * (r1n * r1n * k1 + r2n * r2n * k2);
    }

    // Whether the orbit of inverse semi-major axis alpha (not above zero off
    // the ellipses) that leaves r1 at v1 makes n complete revolutions in the
    // time of flight, and keeps making them when the departure speed changes
    // by 4e-16: what rounding the answer to a double (half a unit in each
    // component) and the rounding of its computation may do to it. Past
    // that, the count would be the luck of its last bits. The periods flown,
    // q = tof alpha^1.5 / 2 pi, move by k = 3 v^2 / alpha times a relative
    // change of the speed: the test is n < q (1 - k 4e-16) and
    // q (1 + k 4e-16) < n + 1, squared.
    // Where it does not because q lies next to a whole number (and not
    // because the orbit is so nearly parabolic that the rounding of the
    // speed moves q far), the answer itself (v1 as in_km_s gives it) is
    // asked: it is listed when it makes them, however near an end of the
    // count it lies, or when a speed a few units of rounding away does
    // (v1 is then moved there: the arrival moves by far less than what
    // rounding v1 answers for on such flights).
    bool holds(long n, double alpha, vec& v1) const {
        if (!(alpha > 0)) return n == 0;
        double kv = 1.2e-15 * dot(v1, v1), t2a = tof * tof * alpha;
        double above = alpha + kv, below = alpha - kv, turn = 4 * M_PI * M_PI;
        if (t2a * above * above < turn * double(n + 1) * double(n + 1) &&
            (n == 0 || (below > 0 && t2a * below * below > turn * double(n) * double(n))))
            return true;
        if (!(kv < 1e-6 * alpha)) return false;
        // Next to a whole number of periods a few units of rounding of the
        // speed decide the count: the nearest that makes it, if any does.
        for (double k : {0, 1, -1, 2, -2, 3, -3, 4, -4}) {
            vec w = (1 + k * DBL_EPSILON) * v1;
            if (makes(n, km_s(w))) {
                v1 = w;
                return true;
            }
        }
        return false;
    }

    // Whether the velocity w (km/s) at r1 makes n complete revolutions in
    // the time of flight, taken as the exact binary numbers it is, to about
    // 30 digits. With rho = |r1| and D = mu rho alpha = 2 mu - rho w.w, the
    // periods flown are at least k where tof^2 D^3 >= (2 pi k)^2 mu^2 rho^3.
    bool makes(long n, vec w) const {
        dd rr = exact_dot(r1_km, r1_km), rho = root(rr);
        dd d = dd{2 * mu_km, 0} + -(exact_dot(w, w) * rho);
        if (!(d.hi > 0)) return n == 0 && d.hi == d.hi;
        constexpr dd two_pi{6.283185307179586, 2.4492935982947064e-16};
        dd left = exact_product(tof_seconds, tof_seconds) * (d * (d * d));
        dd period = (two_pi * two_pi) * (exact_product(mu_km, mu_km) * (rr * rho));
        if (!std::isfinite(left.hi) || !std::isfinite(period.hi)) return false;
        auto at_least = [&](double k) {
            dd gap = left + -(period * dd{k * k, 0});
            return gap.hi > 0 || (gap.hi == 0 && gap.lo >= 0);
        };
        return (n == 0 || at_least(double(n))) && !at_least(double(n + 1));
    }

    // The velocity v (in these units) in km/s, as in_km_s gives it.
    vec km_s(vec v) const {
        if (unit != 0) return unit * v;
        return {std::ldexp(speed * v.x, speed_exp), std::ldexp(speed * v.y, speed_exp),
                std::ldexp(speed * v.z, speed_exp)};
    }

    // Whether the double velocity v1 at r1 (in these units) keeps the
    // angular momentum of its orbit, whose intended size is h (in these
    // units; the motion goes `prograde`): on a nearly radial orbit the
    // transverse speed is a small remainder of the speed, and out of the
    // plane of the axes the rounding of the components can swamp it. A
    // relative change e of the angular momentum moves the arrival by about e
    // |r2| times the sine of the angle between the positions (on a straight
    // line as on a nearly radial long way round the centre, whose sweep
    // misses a full turn by that angle). What the rounding did is measured
    // on the answer in km/s, where it may matter by the rounding's bound (a
    // unit of rounding in each component); refused where that product is
    // above momentum_tolerance (where the change is no longer small, as
    // next to 180 degrees on flights at many times the speed of light, the
    // estimate does not hold: refused too).
    bool momentum_held(vec v1, double h, bool prograde) const {
        double big = std::max({std::fabs(v1.x), std::fabs(v1.y), std::fabs(v1.z)});
        double sine = hn / (r1n * r2n);
        // |r1 x d| <= r1n sqrt(3) ulp(big) for d a unit of rounding a
        // component.
        if (r1n * big * 4e-16 * sine <= momentum_tolerance * h) return true;
        // The answer as in_km_s gives it, taken back by the power of two
        // alone: w = v1 times `factor`, rounded.
        double factor = unit != 0 ? unit : speed;
        vec w = unit != 0 ? unit * v1 : vec{speed * v1.x, speed * v1.y, speed * v1.z};
        vec n = ((short_way(prograde) ? 1 : -1) * (h * factor) / hn) * this->h;
        vec moved = exact_cross(r1, w) - n;
        return sine * norm(moved) <= momentum_tolerance * (h * factor);
    }
    static constexpr double momentum_tolerance = 1e-8;
    static constexpr const char* momentum_lost =
        "no transfer orbit could be resolved: the orbit is so nearly radial that, in the plane "
        "of these positions, rounding its departure velocity to double precision changes its "
        "angular momentum by more than 1e-8 of it over the sine of the transfer angle";

    static constexpr const char* too_long =
        "no transfer orbit could be resolved: double precision cannot hold the number of "
        "revolutions the orbit makes in this time of flight";
    static constexpr const char* too_short =
        "no transfer orbit could be resolved: the time of flight is too short for double "
        "precision at the scale of these positions and gravitational parameter";

private:
    double inv_r1n, inv_r2n;
    vec r1_km;            // the first position as given
    double mu_km, tof_seconds;  // the gravitational parameter and the time of flight as given
    double speed;  // sqrt(mu / L) = speed 2^speed_exp
    int speed_exp;
    double unit;  // the same where a double holds it, else 0

    // 2^e, exactly.
    static double pow2(int e) {
        return e >= -1022 && e <= 1023 ? std::bit_cast<double>(uint64_t(e + 1023) << 52)
                                       : std::ldexp(1.0, e);
    }

    static bool fail(const char* msg) {
        PyErr_SetString(PyExc_ValueError, msg);
        return false;
    }
};

// A new Vector3 of class `type` holding `v`.
inline PyObject* new_vector(PyTypeObject* type, Vector3_table* table, vec v) {
    PyObject* o = type->tp_alloc(type, 0);
    if (o) {
        auto* p = reinterpret_cast<Vector3*>(o);
        p->__pyx_vtab = table;
        p->x = v.x;
        p->y = v.y;
        p->z = v.z;
    }
    return o;
}

}  // namespace lambert
