// Single-revolution Lambert solvers about the earth: Izzo's method going
// prograde (lambert_omfes), universal variables (lambert_u) and Battin's
// method (lambert_battin). Each returns the departure and arrival velocities
// of the transfer orbit between two positions for a time of flight.
#include "vorn/astro/lambert.hpp"
#include <cfloat>
#include <cmath>
#include <vector>
#include "vorn/astro/lambert_izzo.hpp"
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using lambert::vec;

PyTypeObject* Vector3_Type = nullptr;
Vector3_table* vector_table = nullptr;

PyObject* pair(vec v1, vec v2) {
    vorn::ref a = vorn::ref::steal(lambert::new_vector(Vector3_Type, vector_table, v1));
    if (!a) return nullptr;
    vorn::ref b = vorn::ref::steal(lambert::new_vector(Vector3_Type, vector_table, v2));
    if (!b) return nullptr;
    return PyTuple_Pack(2, a.get(), b.get());
}

PyObject* no_orbit(const char* why = lambert::unresolved) {
    PyErr_SetString(PyExc_ValueError, why);
    return nullptr;
}

// The pair in km/s, if the two velocities (in the units of `g`) lie on one
// conic through the positions.
PyObject* checked_pair(const lambert::geometry& g, vec v1, vec v2, const char* why) {
    if (!g.conic(v1, v2)) return no_orbit(why);
    return g.in_km_s(v1) && g.in_km_s(v2) ? pair(v1, v2) : nullptr;
}

// How far the zero-revolution orbit of Lancaster's x arrives from r2 for the
// error of its time alone, against the speed v2 at r2 (in the units of `g`).
struct arrival {
    double t, error, late;  // its non-dimensional time, the error, the miss

    arrival(const lambert::transfer& tr, const lambert::geometry& g, double x, vec v2)
        : t(tr.time(x, 0)), error(std::fabs(t - tr.T)),
          late(error / tr.T * g.tof * lambert::norm(v2)) {}

    // Whether x is as near its root as a double tells: the error within the
    // rounding of the time, or within how far the time moves a few units of
    // rounding either side of x (by its slope, and by the rounding of its
    // evaluation).
    bool near_root(const lambert::transfer& tr, double x) const {
        if (error <= 64 * DBL_EPSILON * tr.T) return true;
        double unit = DBL_EPSILON * std::max(1.0, std::fabs(x)), spread = 0;
        for (double k : {-8, -4, 4, 8})
            spread = std::max(spread, std::fabs(tr.time(x + k * unit, 0) - t));
        return error <= spread;
    }
};

// ---- universal variables --------------------------------------------------

// The Stumpff functions C and S at z, and cos(sqrt(z) / 2) (cosh below zero)
// as sign (1 - w): w = 2 sin^2 of half the angle to the nearer of 0 and pi
// (-2 sinh^2(sqrt(-z) / 4) below zero), kept apart so that y(z) keeps its
// digits where it nears zero.
struct stumpff {
    double c, s, sign, w;
    double k() const { return -M_SQRT2 * sign * (1 - w); }  // (zS - 1) / sqrt(C)
};

double half_versine(double angle) {  // 1 - cos(angle), without the cancellation
    double h = std::sin(angle / 2);
    return 2 * h * h;
}

// At z; series near zero, where the closed forms cancel. 1 - cos q is taken
// as 2 sin^2(q / 2), which keeps more digits next to q = 2 pi.
stumpff at_z(double z) {
    stumpff v;
    double q = std::sqrt(std::fabs(z));
    if (std::fabs(z) < 1e-3) {
        v.c = 1.0 / 2 - z / 24 + z * z / 720 - z * z * z / 40320;
        v.s = 1.0 / 6 - z / 120 + z * z / 5040 - z * z * z / 362880;
    } else if (z > 0) {
        v.c = half_versine(q) / z;
        v.s = (q - std::sin(q)) / (z * q);
    } else {
        v.c = (std::cosh(q) - 1) / -z;
        v.s = (std::sinh(q) - q) / (-z * q);
    }
    if (z < 0) {
        double h = std::sinh(q / 4);
        v.sign = 1, v.w = -2 * h * h;
    } else if (q <= M_PI) {
        v.sign = 1, v.w = half_versine(q / 2);
    } else {
        v.sign = -1, v.w = half_versine(M_PI - q / 2);
    }
    return v;
}

// At z = (2 pi - d)^2, 0 < d <= 2 pi. Next to z = 4 pi^2, where C vanishes
// and the time grows without bound, one ulp of z moves the time by more than
// the solution may be off: d keeps the digits there.
stumpff below_top(double d) {
    double q = 2 * M_PI - d, z = q * q;
    if (d > M_PI) return at_z(z);  // away from the top, where q - sin(q) would cancel
    return {half_versine(d) / z, (q + std::sin(d)) / (z * q), -1, half_versine(d / 2)};
}

// y(z) and the time of flight, or a negative time where y < 0 (no orbit;
// such z lie below the solution). With A = sqrt(2 r1 r2) cos(dnu / 2),
//   y = r1 + r2 + A (zS - 1) / sqrt(C)
//     = (sqrt(r1) - sqrt(r2))^2 + 2 sqrt(r1 r2) (1 - cos(dnu / 2) cos(sqrt(z) / 2)),
// the last factor from the two half-versines: next to 0 and 360 degrees y is
// small beside r1 + r2.
struct universal {
    double A, sqrt_mu;
    double root, gap;  // sqrt(r1 r2), (sqrt(r1) - sqrt(r2))^2
    double sign, w;    // cos(dnu / 2) = sign (1 - w)
    double cw;         // 1 - w, apart: next to 180 degrees it is small beside w
    double y(const stumpff& v) const {
        double cross = sign * v.sign > 0 ? w + v.w * cw : 1 + cw * (1 - v.w);
        return gap + 2 * root * cross;
    }
    double tof(const stumpff& v) const {
        double yz = y(v);
        if (yz < 0) return -1;
        double chi = std::sqrt(yz / v.c);
        return (chi * chi * chi * v.s + A * std::sqrt(yz)) / sqrt_mu;
    }
};

// At 180 degrees A vanishes, and with it Lagrange's g: within this band the
// method is refused rather than trusted.
constexpr double universal_singular_band = 1e-6;  // rad
constexpr char universal_singular[] =
    "no transfer orbit could be resolved: the transfer angle is within 1e-6 rad of 180 "
    "degrees, where the universal-variable method is singular";
constexpr char universal_gave_up[] =
    "the universal-variable method gave up: its time equation could not be solved in double "
    "precision for these positions and time of flight";

// Bisects [lo, hi] on the sign of f (negative at lo, not at hi) until the
// bracket holds adjacent doubles; the middle of the last bracket.
template <class F> double bisected(double lo, double hi, F f) {
    for (int i = 0; i < 1100; ++i) {
        double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        (f(mid) < 0 ? lo : hi) = mid;
    }
    return lo + (hi - lo) / 2;
}

PyObject* solve_universal(Vector3* p1, Vector3* p2, double tof_s, bool prograde) {
    lambert::geometry g;
    if (!g.check(p1, p2, tof_s, lambert::mu_earth)) return nullptr;
    const double mu = 1, tof = g.tof;
    // The angle between the positions and its halves, taken directly: dnu
    // = 2 pi - angle would round away most of a small one.
    double angle = g.short_angle();
    if (std::fabs(angle - M_PI) < universal_singular_band) return no_orbit(universal_singular);
    bool short_way = g.short_way(prograde);
    double sign = short_way ? 1 : -1;
    double sh, cw;  // sin(dnu / 2), |cos(dnu / 2)|
    g.half_angle(sh, cw);
    double ch = sign * cw;
    double root = std::sqrt(g.r1n * g.r2n);
    double diff = g.length_difference(), sum = std::sqrt(g.r1n) + std::sqrt(g.r2n);
    universal u{M_SQRT2 * root * ch, std::sqrt(mu), root, diff * diff / (sum * sum), sign,
                sh * sh / (1 + cw), cw};
    // The time of flight grows with z on (-inf, 4 pi^2). Above z = 0 the
    // root is bisected for d = 2 pi - sqrt(z), below for z, bracketed down
    // to where cosh would overflow.
    stumpff v;
    double z, cos_psi;  // z, and the cosine (cosh) of Lancaster's psi = sqrt(|z|) / 2
    if (u.tof(at_z(0)) < tof) {
        double d = bisected(0, 2 * M_PI, [&](double d) { return tof - u.tof(below_top(d)); });
        v = below_top(d);
        z = (2 * M_PI - d) * (2 * M_PI - d);
        cos_psi = -std::cos(d / 2);
    } else {
        double lo = -4 * M_PI * M_PI;
        while (u.tof(at_z(lo)) > tof) {
            if (lo < -4e5) return no_orbit(universal_gave_up);
            lo *= 2;
        }
        z = bisected(lo, 0, [&](double z) { return u.tof(at_z(z)) - tof; });
        v = at_z(z);
        cos_psi = std::cosh(std::sqrt(-z) / 2);
    }
    // Where y(z) meets zero too steeply the bracket closes off the time.
    if (!(std::fabs(u.tof(v) - tof) <= 1e-9 * tof)) return no_orbit(universal_gave_up);
    double y = u.y(v);
    vec v1, v2;
    if (std::fabs(ch) < 0.5) {
        // Next to 180 degrees r2 - f r1 and g both vanish: the radial and
        // transverse parts instead, with g divided out.
        double scale = std::sqrt(mu / y), out = std::sqrt(2 * g.r2n / g.r1n);
        double in = std::sqrt(2 * g.r1n / g.r2n);
        vec n = (sign / g.hn) * g.h;
        vec u1 = (1 / g.r1n) * g.r1, u2 = (1 / g.r2n) * g.r2;
        v1 = scale * (v.k() + ch * out) * u1 + scale * sh * out * lambert::cross(n, u1);
        v2 = -scale * (v.k() + ch * in) * u2 + scale * sh * in * lambert::cross(n, u2);
    } else {
        // By the Lagrange coefficients f = 1 - y / r1, g and gdot = 1 - y / r2:
        // v1 = (r2 - f r1) / g, v2 = (gdot r2 - r1) / g, the 1 of f and gdot
        // taken out, as it cancels where y is small.
        double gg = u.A * std::sqrt(y / mu);
        vec chord = g.r2 - g.r1;
        v1 = (1 / gg) * (chord + (y / g.r1n) * g.r1);
        v2 = (1 / gg) * (chord - (y / g.r2n) * g.r2);
    }
    // Its own time equation loses digits on fast hyperbolas and with very
    // unequal radii: the answer is held to Lancaster's time of the orbit it
    // describes, x = (cos(psi) - lambda w) / sqrt(1 - lambda^2 w) for
    // w = 1 - x^2 = s alpha / 2, alpha = C z / y the inverse semi-major axis.
    double alpha = v.c * z / y;
    if (!g.holds(0, alpha, v1)) return no_orbit(lambert::geometry::too_long);
    lambert::transfer tr(g, prograde);
    double w = g.s * alpha / 2, yw = tr.y_of_w(w), x = (cos_psi - tr.lambda * w) / yw;
    if (!g.momentum_held(v1, tr.momentum(x, yw), prograde))
        return no_orbit(lambert::geometry::momentum_lost);
    arrival at(tr, g, x, v2);
    if (!(at.late <= 1e-9 * g.r2n || at.near_root(tr, x))) return no_orbit(universal_gave_up);
    return checked_pair(g, v1, v2, universal_gave_up);
}

// ---- Battin's method -----------------------------------------------------

// Battin's xi(x). By its continued fraction in eta, evaluated from the tail,
// except next to x = -1 (the fastest hyperbolas), where the fraction
// converges slowly: there by the closed form
//   xi = 4 x (phi - t) / (3 t - phi (3 + x)),  t = sqrt(-x),  phi = atanh(t),
// phi taken as log((1 + t) / sqrt(1 + x)), which stays finite as t rounds to 1.
double battin_xi(double x) {
    if (x < -0.99) {
        double t = std::sqrt(-x);
        double phi = std::log1p(t) - std::log1p(x) / 2;
        return 4 * x * (phi - t) / (3 * t - phi * (3 + x));
    }
    double sq = std::sqrt(1 + x);
    double eta = x / ((1 + sq) * (1 + sq));
    // Levels past these change nothing in double precision for the eta
    // below them (the tail shrinks by about eta / 4 a level): the common
    // small eta costs a half of the forty.
    double size = std::fabs(eta);
    int top = size < 0.1 ? 18 : size < 0.18 ? 22 : size < 0.3 ? 26 : 40;
    double inner = 1;
    for (int n = top; n >= 4; --n) inner = 1 + (n * n / (4.0 * n * n - 1)) * eta / inner;
    double frac = 5 + eta + (9.0 / 7) * eta / inner;
    return 8 * (1 + sq) / (3 + 1 / frac);
}

// The root y of Battin's cubic y^3 - (1 + h1) y^2 - h2 = 0 that his
// iteration takes: by his continued fraction K(u) where it converges within
// its twenty levels (u up to 1), beyond by Cardano's form
//   y = (1 + h1) / 3 (1 + t + 1 / t),  t^3 = 1 + 2 B + 2 sqrt(B (1 + B)).
double battin_cubic(double h1, double h2) {
    double b = 27 * h2 / (4 * (1 + h1) * (1 + h1) * (1 + h1));
    double u = b / (2 * (std::sqrt(1 + b) + 1));
    if (u > 1) {
        double t = std::cbrt(1 + 2 * b + 2 * std::sqrt(b) * std::sqrt(1 + b));
        return (1 + h1) / 3 * (1 + t + 1 / t);
    }
    // (As for xi: the levels that change anything in double precision.)
    int top = u < 0.01 ? 5 : u < 0.1 ? 7 : u < 0.3 ? 10 : 19;
    double inner = 1;
    for (int n = top; n >= 0; --n) {
        double even = 2.0 * (3 * n + 4) * (6 * n + 5) / (9.0 * (4 * n + 3) * (4 * n + 5));
        double odd = 2.0 * (3 * n + 2) * (6 * n + 1) / (9.0 * (4 * n + 1) * (4 * n + 3));
        inner = 1 + even * u / inner;
        inner = 1 + odd * u / inner;
    }
    double k = (1.0 / 3) / inner;
    return (1 + h1) / 3 * (2 + std::sqrt(1 + b) / (1 + 2 * u * k * k));
}

constexpr char battin_too_fast[] =
    "Battin's method gave up: on a hyperbola this fast his variable x lies nearer -1 than a "
    "double resolves";
constexpr char battin_unsettled[] =
    "Battin's method gave up: its iteration did not settle in double precision for these "
    "positions and time of flight";
constexpr char battin_gave_up[] =
    "Battin's method gave up: in double precision its orbit does not reach the second position "
    "at the time of flight";
constexpr char battin_rounding[] =
    "Battin's method gave up: on this flight the rounding of a velocity to double precision "
    "alone can move the arrival by more than 1e-9 of the distance of the second position";

PyObject* solve_battin(Vector3* p1, Vector3* p2, double tof, bool prograde) {
    lambert::geometry g;
    if (!g.check(p1, p2, tof, lambert::mu_earth)) return nullptr;
    // Battin's l and m in Lancaster and Blanchard's terms: his mean point lies
    // at s (1 + lambda)^2 / 4 from the centre, so that
    //   l = ((1 - lambda) / (1 + lambda))^2,  m = mu tof^2 / (8 r0p^3) = 4 T^2 / (1 + lambda)^6,
    // with 1 - lambda and 1 + lambda each kept whole: next to 360 degrees
    // 1 + lambda vanishes and l, m and x grow without bound, and the forms
    // from the angle and the radii would leave them few digits.
    lambert::transfer tr(g, prograde);
    double less = tr.less(), more = tr.more();
    double l = (less / more) * (less / more);
    double l_less_1 = -4 * tr.lambda / (more * more);
    double root_m = 2 * tr.T / (more * more * more);
    double m = root_m * root_m;
    // Successive substitution converges faster than linearly near the root,
    // so the last step is the error. Rounding can keep the last digits of x
    // cycling apart, by more where his cubic nears a double root: the
    // iteration ends where its steps stop shrinking, and the answer is held
    // to the time of flight below. Next to 360 degrees x starts at l, far
    // above the root, and falls by a constant factor for a hundred steps or
    // more.
    double x = l, y = 0, step = INFINITY, last = INFINITY;
    for (int i = 0; i < 1000; ++i) {
        double xi = battin_xi(x);
        // 1 + 2x + l, l + x and x - l with l - 1 and 1 + x apart: next to
        // 180 degrees l nears 1 while x nears -1 on the fastest hyperbolas.
        double den = (l_less_1 + 2 * (1 + x)) * (4 * x + xi * (3 + x));
        double h1 = (l_less_1 + (1 + x)) * (l_less_1 + (1 + x)) * (1 + 3 * x + xi) / den;
        double h2 = m * ((1 + x) - l_less_1 - 2 + xi) / den;
        y = battin_cubic(h1, h2);
        // x = sqrt(((1 - l) / 2)^2 + m / y^2) - (1 + l) / 2, without the
        // difference of two large terms where l is large.
        double q = m / (y * y);
        double next = (q - l) / (std::sqrt(l_less_1 * l_less_1 / 4 + q) + (1 + l) / 2);
        if (next <= -1) return no_orbit(battin_too_fast);
        if (!std::isfinite(next)) break;
        step = std::fabs(next - x);
        x = next;
        double scale = std::max(1.0, std::fabs(x));
        if (step <= 1e-15 * scale || (step >= last && step <= 1e-9 * scale)) break;
        last = step;
    }
    if (!(step <= 1e-9 * std::max(1.0, std::fabs(x)))) return no_orbit(battin_unsettled);

    // Lancaster's x' from Battin's x = sqrt(l) (y' - x') / (y' + x'); on a
    // hyperbola from s / 2|a| = x'^2 - 1 = -x (y (1 + lambda)^2 / T)^2, as
    // 1 + x and less + x more lose digits where x nears -1 or -l.
    double xl;
    if (x >= 0) {
        xl = (less - x * more) / std::sqrt((1 + x) * (less * less + x * more * more));
    } else {
        double w = y * more * more / tr.T;
        xl = w < 1e100 ? std::sqrt(1 - x * w * w) : w * std::sqrt(1 / (w * w) - x);
    }
    double yl = tr.y_of(xl);
    // The answer is held to the time of flight it takes. On flights of a
    // minute and more it must arrive within 1e-9 of |r2|, its time error
    // and what the rounding of its velocity alone may do together; shorter
    // ones may instead be as near their root as a double tells. (x' rounds
    // to -1 where the flight is so long that no double lies between the
    // root and -1.)
    lambert::solution s = tr.velocities(xl, yl);
    if (xl <= -1 || !g.holds(0, tr.inverse_axis(xl), s.v1))
        return no_orbit(lambert::geometry::too_long);
    if (!g.momentum_held(s.v1, tr.momentum(xl, yl), prograde))
        return no_orbit(lambert::geometry::momentum_lost);
    arrival at(tr, g, xl, s.v2);
    double near = 1e-9 * g.r2n;
    if (tof >= 60) {
        double reach = tr.rounding_reach(xl, s, g.tof);
        if (!(at.late + reach <= near))
            return no_orbit(at.late <= near ? battin_rounding : battin_gave_up);
    } else if (!(at.late <= near || at.near_root(tr, xl))) {
        return no_orbit(battin_gave_up);
    }
    return checked_pair(g, s.v1, s.v2, lambert::unresolved);
}

// ---- functions and entry points ---------------------------------------------

PyObject* solve_omfes(Vector3* p1, Vector3* p2, double tof) {
    lambert::geometry g;
    std::vector<lambert::solution> out;
    if (!g.check(p1, p2, tof, lambert::mu_earth) || !lambert::izzo(g, true, 0, out))
        return nullptr;
    return pair(out[0].v1, out[0].v2);
}

constexpr char omfes_doc[] =
    "Zero-revolution prograde transfer about the earth from position r1 to r2 (km) in tof "
    "seconds: the departure and arrival velocities (v1, v2), km/s.";
constexpr char u_doc[] =
    "Zero-revolution transfer about the earth by universal variables, as lambert_omfes: "
    "(v1, v2); prograde picks the direction of motion about +z.";
constexpr char battin_doc[] =
    "Zero-revolution transfer about the earth by Battin's method, as lambert_omfes: "
    "(v1, v2); prograde picks the direction of motion about +z.";

// Entry points test their vectors too: a native caller's null or foreign
// object must not be read as a Vector3.
template <vorn::fixed_string N> using position = vorn::typed_arg<N, &Vector3_Type, Vector3*, false>;
using tof = vorn::arg<double, "tof">;
using prograde = vorn::defaulted<vorn::arg<bool, "prograde">, "True", true>;
using pair_result = vorn::object_result;

using lambert_omfes = vorn::function<"lambert_omfes", pair_result, solve_omfes, omfes_doc,
                                     position<"r1">, position<"r2">, tof>;
using lambert_u = vorn::function<"lambert_u", pair_result, solve_universal, u_doc,
                                 position<"r1">, position<"r2">, tof, prograde>;
using lambert_battin = vorn::function<"lambert_battin", pair_result, solve_battin, battin_doc,
                                      position<"r1">, position<"r2">, tof, prograde>;

// The entry points of lambert_u and lambert_battin take the direction as an
// int (nonzero: prograde).
template <class F>
PyObject* int_direction(Vector3* r1, Vector3* r2, double tof, int prograde, int flag) {
    return F::entry(r1, r2, tof, prograde != 0, flag);
}

int exec(PyObject* m) {
    if (vorn::add_functions<lambert_omfes, lambert_u, lambert_battin>(m) < 0) return -1;
    lambert::omfes_fn omfes = lambert_omfes::entry;
    lambert::solver_fn u = int_direction<lambert_u>, battin = int_direction<lambert_battin>;
    if (VORN_EXPORT_ENTRY(m, lambert::lambert_omfes_entry, omfes) < 0 ||
        VORN_EXPORT_ENTRY(m, lambert::lambert_u_entry, u) < 0 ||
        VORN_EXPORT_ENTRY(m, lambert::lambert_battin_entry, battin) < 0)
        return -1;
    Vector3_Type = vorn::import_class<Vector3>(vector_table);
    return Vector3_Type ? 0 : -1;
}

}  // namespace

VORN_MODULE(lambert, exec, true)
