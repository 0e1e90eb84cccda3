// Lambert solvers: the native entry points of vorn.astro.lambert (their
// signatures, shared with importers) and the transfer geometry that every
// solver of the package checks before it iterates.
#pragma once
#include <Python.h>
#include <algorithm>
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

// What every solver needs of the two positions: lengths, chord, the angular
// momentum direction of the short way. `check` refuses, with a ValueError,
// the inputs for which Lambert's problem has no transfer plane or no
// meaning, so that no solver iterates on NaN.
struct geometry {
    vec r1, r2;
    double r1n, r2n;  // lengths
    double c, s;      // chord and semi-perimeter
    vec h;            // r1 x r2, each component to about an ulp
    double hn;        // |r1 x r2|

    // The angle between the positions, in [0, pi], and whether the direction
    // of motion about +z goes that way.
    double short_angle() const { return std::atan2(hn, dot(r1, r2)); }
    bool short_way(bool prograde) const { return (h.z >= 0) == prograde; }

    // r1n - r2n as (r1 - r2).(r1 + r2) / (r1n + r2n): the difference of the
    // rounded lengths is off by their rounding, which next to 0 and 360
    // degrees is no longer small beside the chord.
    double length_difference() const { return dot(r1 - r2, r1 + r2) / (r1n + r2n); }

    bool check(const Vector3* p1, const Vector3* p2, double tof, double mu) {
        r1 = {p1->x, p1->y, p1->z};
        r2 = {p2->x, p2->y, p2->z};
        r1n = norm(r1);
        r2n = norm(r2);
        c = norm(r2 - r1);
        s = (r1n + r2n + c) / 2;
        h = exact_cross(r1, r2);
        hn = norm(h);
        if (!(r1n < 1e150) || !(r2n < 1e150))
            return fail("the positions must be finite and below 1e150 km");
        if (!(tof > 0) || !std::isfinite(tof))
            return fail("the time of flight must be positive and finite");
        if (!(mu > 0) || !std::isfinite(mu))
            return fail("the gravitational parameter must be positive and finite");
        if (r1n == 0 || r2n == 0) return fail("a position is the zero vector");
        if (c == 0) return fail("the two positions coincide");
        // Beyond this the shorter position is next to the centre, where no
        // solver's rounding leaves a usable orbit.
        if (std::max(r1n, r2n) > 1e10 * std::min(r1n, r2n))
            return fail("the lengths of the positions differ by more than a factor 1e10");
        // Within 1e-12 rad of 0 or 180 degrees the plane of the transfer is
        // rounding noise.
        if (hn <= 1e-12 * r1n * r2n)
            return fail("the two positions are collinear with the centre: the transfer plane "
                        "is undefined");
        return true;
    }

    // Whether v1 at r1 and v2 at r2 lie on one conic about mu: the same
    // energy and angular momentum. Catches what rounding makes of
    // degenerate inputs (a position next to the centre, say).
    bool conic(vec v1, vec v2, double mu) const {
        double k1 = dot(v1, v1) / 2, k2 = dot(v2, v2) / 2;
        double e1 = k1 - mu / r1n, e2 = k2 - mu / r2n;
        vec h1 = cross(r1, v1), h2 = cross(r2, v2);
        return std::fabs(e1 - e2) <= 1e-8 * (k1 + k2 + mu / r1n + mu / r2n) &&
               norm(h1 - h2) <= 1e-8 * (r1n * norm(v1) + r2n * norm(v2));
    }

private:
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
