// Single-revolution Lambert solvers about the earth: Izzo's method going
// prograde (lambert_omfes), universal variables (lambert_u) and Battin's
// method (lambert_battin). Each returns the departure and arrival velocities
// of the transfer orbit between two positions for a time of flight.
#include "vorn/astro/lambert.hpp"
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

// The pair, if the two velocities lie on one conic through the positions.
PyObject* checked_pair(const lambert::geometry& g, vec v1, vec v2, const char* why) {
    return g.conic(v1, v2, lambert::mu_earth) ? pair(v1, v2) : no_orbit(why);
}

// ---- universal variables --------------------------------------------------

// Stumpff functions C(z) and S(z); series near zero, where the closed forms
// cancel.
void stumpff(double z, double& c, double& s) {
    if (std::fabs(z) < 1e-3) {
        c = 1.0 / 2 - z / 24 + z * z / 720 - z * z * z / 40320;
        s = 1.0 / 6 - z / 120 + z * z / 5040 - z * z * z / 362880;
    } else if (z > 0) {
        double q = std::sqrt(z);
        c = (1 - std::cos(q)) / z;
        s = (q - std::sin(q)) / (z * q);
    } else {
        double q = std::sqrt(-z);
        c = (std::cosh(q) - 1) / -z;
        s = (std::sinh(q) - q) / (-z * q);
    }
}

// The time of flight for z, or a negative value where y(z) < 0 (no orbit;
// such z lie below the solution).
struct universal {
    double r1n, r2n, A, sqrt_mu;
    double y(double z) const {
        double c, s;
        stumpff(z, c, s);
        return r1n + r2n + A * (z * s - 1) / std::sqrt(c);
    }
    double tof(double z) const {
        double c, s;
        stumpff(z, c, s);
        double yz = r1n + r2n + A * (z * s - 1) / std::sqrt(c);
        if (yz < 0) return -1;
        double chi = std::sqrt(yz / c);
        return (chi * chi * chi * s + A * std::sqrt(yz)) / sqrt_mu;
    }
};

// At 180 degrees A = 0 and with it g, which the velocities are divided by:
// next to it rounding leaves no orbit, and the refusal says why.
constexpr double universal_singular_band = 1e-6;  // rad, 30 times the widest seen
constexpr char universal_singular[] =
    "no transfer orbit could be resolved: the transfer angle is within 1e-6 rad of 180 "
    "degrees, where the universal-variable method is singular";

PyObject* solve_universal(Vector3* p1, Vector3* p2, double tof, bool prograde) {
    lambert::geometry g;
    if (!g.check(p1, p2, tof, lambert::mu_earth)) return nullptr;
    double dnu = g.transfer_angle(prograde);
    const char* why = std::fabs(dnu - M_PI) < universal_singular_band ? universal_singular
                                                                     : lambert::unresolved;
    // sin(dnu) / sqrt(1 - cos(dnu)) without the cancellation near 0 and 2 pi.
    double half = std::sin(dnu / 2);
    universal u{g.r1n, g.r2n,
                std::sin(dnu) * std::sqrt(g.r1n * g.r2n / 2) / std::fabs(half),
                std::sqrt(lambert::mu_earth)};
    // The time of flight grows with z on (-inf, 4 pi^2): bracket, then bisect.
    // The lower end stops where cosh would overflow.
    const double z_top = 4 * M_PI * M_PI;
    double lo = -z_top, hi = z_top;
    while (u.tof(lo) > tof) {
        if (lo < -4e5) {
            return no_orbit(why);
        }
        lo *= 2;
    }
    for (int i = 0; i < 200; ++i) {
        double mid = (lo + hi) / 2;
        if (mid <= lo || mid >= hi) break;
        (u.tof(mid) < tof ? lo : hi) = mid;
    }
    double z = (lo + hi) / 2;
    // Where y(z) meets zero too steeply the bracket closes off the time.
    if (!(std::fabs(u.tof(z) - tof) <= 1e-9 * tof)) return no_orbit(why);
    // The Lagrange coefficients f, g and gdot.
    double y = u.y(z);
    double f = 1 - y / g.r1n, gg = u.A * std::sqrt(y / lambert::mu_earth), gdot = 1 - y / g.r2n;
    return checked_pair(g, (1 / gg) * (g.r2 - f * g.r1), (1 / gg) * (gdot * g.r2 - g.r1), why);
}

// ---- Battin's method -----------------------------------------------------

// Battin's xi(x) by its continued fraction in eta, evaluated from the tail.
double battin_xi(double x) {
    double sq = std::sqrt(1 + x);
    double eta = x / ((1 + sq) * (1 + sq));
    double inner = 1;
    for (int n = 40; n >= 4; --n) inner = 1 + (n * n / (4.0 * n * n - 1)) * eta / inner;
    double frac = 5 + eta + (9.0 / 7) * eta / inner;
    return 8 * (1 + sq) / (3 + 1 / frac);
}

// Battin's K(u), the continued fraction that solves his cubic in y.
double battin_k(double u) {
    double inner = 1;
    for (int n = 19; n >= 0; --n) {
        double even = 2.0 * (3 * n + 4) * (6 * n + 5) / (9.0 * (4 * n + 3) * (4 * n + 5));
        double odd = 2.0 * (3 * n + 2) * (6 * n + 1) / (9.0 * (4 * n + 1) * (4 * n + 3));
        inner = 1 + even * u / inner;
        inner = 1 + odd * u / inner;
    }
    return (1.0 / 3) / inner;
}

PyObject* solve_battin(Vector3* p1, Vector3* p2, double tof, bool prograde) {
    lambert::geometry g;
    const double mu = lambert::mu_earth;
    if (!g.check(p1, p2, tof, mu)) return nullptr;
    double dnu = g.transfer_angle(prograde);
    double ratio = g.r2n / g.r1n;
    double eps = ratio - 1;
    double tan2w = eps * eps / 4 / (std::sqrt(ratio) + ratio * (2 + std::sqrt(ratio)));
    double s4 = std::sin(dnu / 4), c4 = std::cos(dnu / 4);
    double rop = std::sqrt(g.r1n * g.r2n) * (c4 * c4 + tan2w);
    double l = dnu < M_PI
                   ? (s4 * s4 + tan2w) / (s4 * s4 + tan2w + std::cos(dnu / 2))
                   : (c4 * c4 + tan2w - std::cos(dnu / 2)) / (c4 * c4 + tan2w);
    double m = mu * tof * tof / (8 * rop * rop * rop);
    // Successive substitution converges faster than linearly near the root,
    // so the last step is the error; rounding can keep the last digits of x
    // cycling a few ulps apart.
    double x = l, y = 0, step = INFINITY;
    for (int i = 0; i < 100 && step > 1e-15 * std::max(1.0, std::fabs(x)); ++i) {
        double xi = battin_xi(x);
        double den = (1 + 2 * x + l) * (4 * x + xi * (3 + x));
        double h1 = (l + x) * (l + x) * (1 + 3 * x + xi) / den;
        double h2 = m * (x - l + xi) / den;
        double b = 27 * h2 / (4 * std::pow(1 + h1, 3));
        double u = b / (2 * (std::sqrt(1 + b) + 1));
        double k = battin_k(u);
        y = (1 + h1) / 3 * (2 + std::sqrt(1 + b) / (1 + 2 * u * k * k));
        double next = std::sqrt((1 - l) * (1 - l) / 4 + m / (y * y)) - (1 + l) / 2;
        if (!std::isfinite(next)) break;
        step = std::fabs(next - x);
        x = next;
    }
    if (!(step <= 1e-13 * std::max(1.0, std::fabs(x)))) return no_orbit();

    // The velocities in radial and transverse parts, by Lancaster and
    // Blanchard's x' = cos(alpha/2) and y' = cos(beta/2) (cosh on a
    // hyperbola): unlike r2 - f r1 over g, nothing cancels near 180 degrees.
    // lambda^2 = 1 - c/s gives the smaller of 1 -+ lambda without cancellation.
    double lambda = std::sqrt(g.r1n * g.r2n) * std::cos(dnu / 2) / g.s;
    double less = lambda >= 0 ? g.c / g.s / (1 + lambda) : 1 - lambda;
    double more = lambda >= 0 ? 1 + lambda : g.c / g.s / (1 - lambda);
    double xl, yl;
    if (x >= 0) {
        // An ellipse: Battin's x is tan^2(dE/4), and with it
        //   x' = (less - x more) / d,  y' = (less + x more) / d,
        //   d^2 = (1 + x) (less^2 + x more^2).
        double d = std::sqrt((1 + x) * (less * less + x * more * more));
        xl = (less - x * more) / d;
        yl = (less + x * more) / d;
    } else {
        // A hyperbola, x = -tanh^2(dH/4): x' and y' from s / 2|a|, as 1 + x
        // and less + x more lose digits where x nears -1 or -l.
        double q = -g.s * x * y * y / (rop * m);
        xl = std::sqrt(1 + q);
        yl = std::sqrt(1 + lambda * lambda * q);
    }
    double gamma = std::sqrt(mu * g.s / 2), rho = (g.r1n - g.r2n) / g.c;
    double sigma = 2 * std::sqrt(g.r1n * g.r2n) * std::sin(dnu / 2) / g.c;  // sqrt(1 - rho^2)
    double vr1 = gamma * ((lambda * yl - xl) - rho * (lambda * yl + xl)) / g.r1n;
    double vr2 = -gamma * ((lambda * yl - xl) + rho * (lambda * yl + xl)) / g.r2n;
    double vt = gamma * sigma * (yl + lambda * xl);
    // The direction of motion: r1 x r2 the short way, against it the long way.
    vec n = ((dnu < M_PI ? 1.0 : -1.0) / g.hn) * g.h;
    vec u1 = (1 / g.r1n) * g.r1, u2 = (1 / g.r2n) * g.r2;
    return checked_pair(g, vr1 * u1 + (vt / g.r1n) * lambert::cross(n, u1),
                        vr2 * u2 + (vt / g.r2n) * lambert::cross(n, u2), lambert::unresolved);
}

// ---- functions and entry points ---------------------------------------------

PyObject* solve_omfes(Vector3* p1, Vector3* p2, double tof) {
    lambert::geometry g;
    std::vector<lambert::solution> out;
    if (!g.check(p1, p2, tof, lambert::mu_earth) ||
        !lambert::izzo(g, tof, lambert::mu_earth, true, 0, out))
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
    if (vorn::export_function(m, "lambert_omfes", reinterpret_cast<void*>(omfes),
                              lambert::omfes_sig) < 0 ||
        vorn::export_function(m, "lambert_u", reinterpret_cast<void*>(u), lambert::solver_sig) < 0 ||
        vorn::export_function(m, "lambert_battin", reinterpret_cast<void*>(battin),
                              lambert::solver_sig) < 0)
        return -1;
    Vector3_Type = vorn::import_class<Vector3>(vector_table);
    return Vector3_Type ? 0 : -1;
}

}  // namespace

VORN_MODULE(lambert, "vorn.astro.lambert", exec, true)
