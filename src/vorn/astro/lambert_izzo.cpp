// Izzo's method for the multi-revolution Lambert problem: one time-of-flight
// equation in x for every revolution count, solved with Householder
// iterations, with Lancaster's and Battin's forms where each is well
// conditioned.
#include "vorn/astro/lambert_izzo.hpp"
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <span>

namespace lambert {

namespace {

// More revolutions than this would only fill memory with solutions no one
// can use; the problem is refused instead of hanging.
constexpr long max_solved_revs = 100000;

// Revolution counts whose roots are searched for together.
constexpr long counts_per_batch = 8;

// Non-dimensional times from which the zero-revolution root is started from
// the time's asymptote at x = -1.
constexpr double long_flight = 50;

// ---- the non-dimensional time-of-flight equation ----------------------------

// Gauss' hypergeometric 2F1(3, 1; 5/2; z), for the series form near x = 1.
double hypergeometric(double z) {
    double sum = 1, term = 1;
    for (int j = 0; j < 200; ++j) {
        term *= (3 + j) * (1 + j) / (2.5 + j) * z / (j + 1);
        sum += term;
        if (std::fabs(term) <= 1e-16 * std::fabs(sum)) break;
    }
    return sum;
}

// q^(2/3), to about 1e-14: plenty for a starting guess, at a fraction of the
// cost of std::cbrt (two per revolution count). The cube root of q^2 from
// its exponent divided by three, then two of Halley's steps.
double two_thirds_power(double q) {
    double a = q * q;
    if (!std::isnormal(a)) return std::cbrt(a);
    double y = std::bit_cast<double>(std::bit_cast<uint64_t>(a) / 3 + 0x2A9F7893782DA1CEull);
    for (int i = 0; i < 2; ++i) {
        double y3 = y * y * y;
        y *= (y3 + 2 * a) / (2 * y3 + a);
    }
    return y;
}

// Two doubles worked on together: each element gets exactly the IEEE
// operation the scalar code would apply, and the processor does both in one
// instruction (divisions are the costly ones here).
typedef double pair __attribute__((vector_size(16)));

inline double sqrt_each(double v) { return std::sqrt(v); }
inline pair sqrt_each(pair v) { return pair{std::sqrt(v[0]), std::sqrt(v[1])}; }

// Householder iterations from x on revolution count n; t is the time of
// flight at x once the current iteration has computed it.
struct search {
    double x;
    long n;
    double t = 0;
    int iterations = 0;
    bool root = false, done = false;

    // The root found; NaN when the iterations stopped away from one (or, past
    // zero revolutions, off the ellipses, where multi-revolution roots lie).
    // Rounding can keep the last steps above the tolerance at a root.
    double result() const { return root && (n == 0 || std::fabs(x) < 1) ? x : NAN; }
};

struct problem {
    // Geometry parameter, 1 - lambda^2 (which lambda * lambda rounds away
    // next to lambda = +-1: it is kept from c / s there) and non-dimensional
    // time.
    double lambda, m, T;
    // Powers of lambda that every evaluation uses, each rounded as the
    // expressions that use them would round it.
    double l2, l3, c1, c2, c3;

    problem(double lambda, double m, double T)
        : lambda(lambda), m(m), T(T), l2(lambda * lambda), l3(l2 * lambda), c1(2 * l3),
          c2(2 * m * l3), c3(6 * m * l3 * l2) {}

    // z - lambda x for z = sqrt(1 + lambda^2 (x^2 - 1)), without the
    // cancellation where lambda x nears 1.
    double z_less(double x, double z) const {
        double lx = lambda * x;
        return lx > 0 ? m / (z + lx) : z - lx;
    }

    // Time of flight for x on revolution count n.
    double tof(double x, long n) const {
        double dist = std::fabs(x - 1);
        if (dist > 0.01 && dist < 0.2) {
            // Lagrange's form: well conditioned away from x = 1 and from
            // the far branches.
            double a = 1 / (1 - x * x);
            if (a > 0) {
                double alpha = 2 * std::acos(std::clamp(x, -1.0, 1.0));
                double beta = 2 * std::asin(std::min(1.0, std::sqrt(l2 / a)));
                if (lambda < 0) beta = -beta;
                return a * std::sqrt(a) *
                       ((alpha - std::sin(alpha)) - (beta - std::sin(beta)) + 2 * M_PI * n) / 2;
            }
            double alpha = 2 * std::acosh(x);
            double beta = 2 * std::asinh(std::sqrt(-l2 / a));
            if (lambda < 0) beta = -beta;
            return -a * std::sqrt(-a) * ((beta - std::sinh(beta)) - (alpha - std::sinh(alpha))) / 2;
        }
        // Beyond x^2 a double holds (the fastest hyperbolas) the time is
        // (1 - lambda |lambda|) / x to the last digit: what follows is
        // smaller by 1 / x^2.
        if (x > 1e150) return (lambda > 0 ? m : 1 + l2) / x;
        // x^2 - 1 exactly as far as the factors go, and
        // 1 + lambda^2 (x^2 - 1) = (1 - lambda^2) + lambda^2 x^2.
        double e = (x - 1) * (x + 1);
        double rho = std::fabs(e);
        double z = std::sqrt(m + l2 * x * x);
        if (dist < 0.01) {
            // Battin's series: exact at the parabola x = 1.
            double eta = z_less(x, z);
            double less = lambda > 0 ? m / (1 + lambda) : 1 - lambda;  // 1 - lambda
            double s1 = (less - x * eta) / 2;
            double q = 4.0 / 3 * hypergeometric(s1);
            double t = (eta * eta * eta * q + 4 * lambda * eta) / 2;
            // (Zero revolutions add nothing, not 0 / 0 at the parabola itself.)
            return n == 0 ? t : t + n * M_PI / std::pow(rho, 1.5);
        }
        double y = std::sqrt(rho), g;
        double d = angle(x, e, y, z, g) + (e < 0 ? n * M_PI : 0);
        return (x - lambda * z - d / y) / e;
    }

    // Lancaster's angle psi at x, x^2 - 1 = e, y = sqrt(|e|), z = sqrt(1 +
    // lambda^2 e) (hyperbolic on a hyperbola), and its cosine g; its sine is
    // y (z - lambda x).
    double angle(double x, double e, double y, double z, double& g) const {
        if (e < 0) {
            // acos loses the angle where g nears +-1; the arc sine of its
            // sine keeps it (as atan2 would, at twice the cost).
            g = x * z - lambda * e;
            return std::fabs(g) < 0.7 ? std::acos(g)
                   : g > 0            ? std::asin(y * z_less(x, z))
                                      : M_PI - std::asin(y * z_less(x, z));
        }
        // acosh(g) from g and sinh = sqrt(g^2 - 1). With lambda > 0, x z and
        // lambda (x^2 - 1) agree in their leading digits on fast hyperbolas:
        // g = x (z - lambda x) + lambda instead.
        double zl = z_less(x, z);
        g = lambda > 0 ? x * zl + lambda : x * z - lambda * e;
        return std::log(y * zl + g);
    }

    // First three derivatives of the time of flight t at x, for one x or a
    // pair.
    template <class V> void derivatives(V x, V t, V& d1, V& d2, V& d3) const {
        V umx2 = (1 - x) * (1 + x);
        V y = sqrt_each(m + l2 * x * x);
        V y2 = y * y, y3 = y2 * y;
        d1 = (3 * t * x - 2 + c1 * x / y) / umx2;
        d2 = (3 * t + 5 * x * d1 + c2 / y3) / umx2;
        d3 = (7 * x * d2 + 8 * d1 - c3 * x / (y3 * y2)) / umx2;
    }

    // Householder's step of the third order towards time T from the time t
    // at x, for one x or a pair, and the slope there.
    template <class V> V householder(V x, V t, V& d1) const {
        V d2, d3;
        derivatives(x, t, d1, d2, d3);
        V dt = t - T;
        return dt * (d1 * d1 - dt * d2 / 2) / (d1 * (d1 * d1 - dt * d2) + d3 * dt * dt / 6);
    }

    // Takes the step from s.x, where the time has slope d1; the search is
    // done when it stops, at a root or away from one.
    void advance(search& s, double step, double d1) const {
        double dt = s.t - T;
        s.root = std::fabs(dt) <= 1e-9 * T;
        if (!std::isfinite(step)) {
            s.done = true;
            return;
        }
        // The time is infinite at x = -1 (and at x = 1 past zero
        // revolutions): a step beyond goes half way there instead.
        double next = s.x - step;
        if (next <= -1)
            next = (s.x - 1) / 2;
        else if (s.n > 0 && next >= 1)
            next = (s.x + 1) / 2;
        s.x = next;
        // (Relative beyond x = 1: on the fastest hyperbolas x is huge.)
        if (std::fabs(step) < (s.n == 0 ? 1e-13 * std::max(1.0, next) : 1e-11)) {
            // A converged step from a time far from T is a stall, not a
            // root; one from near T has only got closer. Next to x = -1 on
            // long flights the time is so steep that the last step, however
            // small, still moves it by more: there the step accounts for the
            // time (to first order, as at a root) or it does not (a stall).
            s.root = std::fabs(dt) <= 1e-6 * T || std::fabs(dt) <= 2 * std::fabs(d1 * step);
            s.done = true;
        } else if (++s.iterations == 30) {
            s.done = true;
        }
    }

    // Runs every search to its end. An iteration is a long chain of
    // dependent roots, divisions and an arc cosine: done for one search at a
    // time, the processor waits on each link. Every search's time of flight
    // first, then the steps two by two, keeps many independent chains in
    // flight at once.
    void solve(std::span<search> batch) const {
        size_t size = batch.size();
        for (bool busy = true; busy;) {
            busy = false;
            for (search& s : batch) {
                if (!s.done) {
                    s.t = tof(s.x, s.n);
                    busy = true;
                }
            }
            for (size_t i = 0; i < size; i += 2) {
                // An odd one out is paired with itself.
                search& a = batch[i];
                search& b = batch[i + 1 < size ? i + 1 : i];
                if (a.done && b.done) continue;
                pair slope;
                pair step = householder(pair{a.x, b.x}, pair{a.t, b.t}, slope);
                if (!a.done) advance(a, step[0], slope[0]);
                if (&b != &a && !b.done) advance(b, step[1], slope[1]);
            }
        }
    }

    // The zero-revolution root by bisection, where the iterations did not
    // find it: the time falls from infinity at x = -1 as x grows. Ends at
    // adjacent doubles, the one nearer in time; NaN where a time comes out
    // NaN, -1 where the root lies between -1 and the first double above it
    // (a flight so long that no double resolves it).
    double zero_revolutions_bisected() const {
        double lo = -1, hi = 0, t;
        while (!((t = tof(hi, 0)) < T)) {  // hyperbolas, for the shortest flights
            hi = 2 * hi + 1;
            if (std::isnan(t) || hi > 1e300) return NAN;
        }
        double t_lo = INFINITY, t_hi = t;
        for (int i = 0; i < 1100; ++i) {
            double mid = lo + (hi - lo) / 2;
            if (mid <= lo || mid >= hi) break;
            t = tof(mid, 0);
            if (std::isnan(t)) return NAN;
            if (t > T) {
                lo = mid, t_lo = t;
            } else {
                hi = mid, t_hi = t;
            }
        }
        if (lo == -1) return -1;
        return t_lo - T < T - t_hi ? lo : hi;
    }

    // Whether revolution count n has solutions: the minimum time of flight
    // on that count (Halley iterations on dT/dx = 0) is below T.
    bool has_revs(long n) const {
        double x = 0;
        double tmin = tof(x, n);
        bool done = false;
        for (int it = 0; it < 12 && !done; ++it) {
            double d1, d2, d3;
            derivatives(x, tmin, d1, d2, d3);
            if (d1 == 0) break;
            double next = x - d1 * d2 / (d2 * d2 - d1 * d3 / 2);
            if (!(std::fabs(next) < 1)) break;
            done = std::fabs(x - next) < 1e-13;
            x = next;
            tmin = tof(x, n);
        }
        if (!done) {
            // Halley strays for long-way transfers near a full turn; the time
            // is convex in x on (-1, 1), so bisect on the sign of its slope.
            double lo = -1, hi = 1;
            for (int it = 0; it < 60; ++it) {
                double mid = (lo + hi) / 2, d1, d2, d3;
                derivatives(mid, tof(mid, n), d1, d2, d3);
                (d1 < 0 ? lo : hi) = mid;
            }
            tmin = tof((lo + hi) / 2, n);
        }
        return tmin <= T;
    }
};

}  // namespace

transfer::transfer(const geometry& g, bool prograde)
    : ir1((1 / g.r1n) * g.r1), ir2((1 / g.r2n) * g.r2), r1n(g.r1n), r2n(g.r2n),
      inv_r1n(1 / g.r1n), inv_r2n(1 / g.r2n), s(g.s), two_by_s(2 / g.s) {
    vec ih = (1 / g.hn) * g.h;
    // lambda^2 = 1 - c/s and sigma^2 = 1 - rho^2 cancel where c/s and |rho|
    // near 1 (next to 180 degrees, and to 0 and 360 with unequal radii):
    // there they come from the half of the transfer angle,
    //   lambda = sqrt(r1 r2) cos(theta/2) / s,  sigma = 2 sqrt(r1 r2) sin(theta/2) / c,
    // the short-way angle's halves serving the long way too (with lambda's
    // sign turned below).
    double sine, cosine;
    g.half_angle(sine, cosine);
    double root = std::sqrt(g.r1n * g.r2n);
    double cs = g.c / g.s;
    lambda = cs <= 0.5 ? std::sqrt(1 - cs) : root * cosine / g.s;
    m = cs <= 0.5 ? cs : 1 - lambda * lambda;
    if (g.h.z < 0) {
        // The short way is retrograde about +z: lambda < 0 is the long way.
        lambda = -lambda;
        it1 = cross(ir1, ih);
        it2 = cross(ir2, ih);
    } else {
        it1 = cross(ih, ir1);
        it2 = cross(ih, ir2);
    }
    if (!prograde) {
        lambda = -lambda;
        it1 = -1 * it1;
        it2 = -1 * it2;
    }
    T = std::sqrt(2 / (g.s * g.s * g.s)) * g.tof;
    gamma = std::sqrt(g.s / 2);
    double rho = g.length_difference() / g.c;
    sigma = rho * rho <= 0.5 ? std::sqrt(1 - rho * rho) : 2 * root * sine / g.c;
    // 1 - rho and 1 + rho, the smaller from (1 - rho)(1 + rho) = sigma^2: the
    // difference of 1 and |rho| loses digits where one position is much
    // farther out than the other.
    less_rho = rho > 0 ? sigma * sigma / (1 + rho) : 1 - rho;
    more_rho = rho < 0 ? sigma * sigma / (1 - rho) : 1 + rho;
}

solution transfer::velocities(double x, double y) const {
    double ly = lambda * y;
    double vr1 = gamma * (ly * less_rho - x * more_rho) * inv_r1n;
    double vr2 = -gamma * (ly * more_rho - x * less_rho) * inv_r2n;
    // y + lambda x, as (1 - lambda^2) / (y - lambda x) where the two nearly
    // cancel: on nearly radial orbits the transverse speed is a small
    // remainder of the speed, and the arrival hangs on its digits.
    double lx = lambda * x;
    double vt = gamma * sigma * (lx < 0 ? m / (y - lx) : y + lx);
    return {vr1 * ir1 + (vt * inv_r1n) * it1, vr2 * ir2 + (vt * inv_r2n) * it2};
}

double transfer::time(double x, long n) const { return problem(lambda, m, T).tof(x, n); }

namespace {

// sum over k of (-z)^k / (2k + j)!, for j = 4 and 5 and |z| < 1, by eight
// terms of the series (the ninth is below 1e-16 of the sum).
double stumpff_series(double z, int j) {
    double sum = 0, term = j == 4 ? 1.0 / 24 : 1.0 / 120;
    for (int k = 0; k < 8; ++k) {
        sum += term;
        term *= -z / ((2 * k + j + 1) * (2 * k + j + 2));
    }
    return sum;
}

}  // namespace

// By the derivative of the arrival by the departure velocity in universal
// variables (Battin's closed form, mu = 1):
//   dr2/dv1 = U2 ((r2 - r1) v1' - (v2 - v1) r1') + C v2 v1' + G I,
//   C = 3 U5 - chi U4 - tof U2,  G = tof - U3,  U_j = chi^j c_j(alpha chi^2),
// each column times the rounding of that component of v1. chi, the
// universal anomaly, is 2 psi sqrt(a) for Lancaster's angle psi, taken as
// sqrt(2 s) (z - lambda x) psi / sin(psi) from
// sin(psi) = sqrt(|1 - x^2|) (z - lambda x), which stays whole at the
// parabola.
double transfer::rounding_reach(double x, const solution& sol, double tof) const {
    // Lancaster's angle, its cosine g and sine f (cosh and sinh on a hyperbola).
    problem p(lambda, m, T);
    double e = (x - 1) * (x + 1), root = std::sqrt(std::fabs(e)), z = y_of(x), g;
    double zl = p.z_less(x, z), f = root * zl, psi = p.angle(x, e, root, z, g);
    double chi = std::sqrt(2 * s) * zl * (f > 0 ? psi / f : 1);
    // c_j(z) for z = +-(2 psi)^2, from the cosine (cosh) g and the sine
    // (sinh) f of psi: 1 - cos(2 psi) = 2 f^2, sin(2 psi) = 2 f g. Near zero,
    // where these cancel, c_4 and c_5 by their series.
    double zu = e < 0 ? 4 * psi * psi : -4 * psi * psi, c[4];
    if (std::fabs(zu) < 1) {
        c[2] = stumpff_series(zu, 4);
        c[3] = stumpff_series(zu, 5);
        c[0] = 0.5 - zu * c[2];
        c[1] = 1.0 / 6 - zu * c[3];
    } else {
        c[0] = 2 * f * f / std::fabs(zu);
        c[1] = (e < 0 ? 2 * psi - 2 * f * g : 2 * f * g - 2 * psi) / (std::fabs(zu) * 2 * psi);
        c[2] = (0.5 - c[0]) / zu;
        c[3] = (1.0 / 6 - c[1]) / zu;
    }
    double chi2 = chi * chi;
    double u2 = chi2 * c[0], u3 = chi2 * chi * c[1], u4 = chi2 * chi2 * c[2],
           u5 = chi2 * chi2 * chi * c[3];
    double C = 3 * u5 - chi * u4 - tof * u2, G = tof - u3;
    vec r1 = r1n * ir1, dr = r2n * ir2 - r1, dv = sol.v2 - sol.v1;
    const double dr_[3] = {dr.x, dr.y, dr.z}, dv_[3] = {dv.x, dv.y, dv.z},
                 r1_[3] = {r1.x, r1.y, r1.z}, v1_[3] = {sol.v1.x, sol.v1.y, sol.v1.z},
                 v2_[3] = {sol.v2.x, sol.v2.y, sol.v2.z};
    // Column j times two units of rounding of component j of v1: half of
    // one for rounding the answer to a double, the rest for the rounding of
    // its computation (the velocities of a root are within about two units
    // of their exact values).
    vec column[3];
    for (int j = 0; j < 3; ++j) {
        double e[3];
        for (int i = 0; i < 3; ++i)
            e[i] = u2 * (dr_[i] * v1_[j] - dv_[i] * r1_[j]) + C * v2_[i] * v1_[j] +
                   (i == j ? G : 0);
        column[j] = (std::fabs(v1_[j]) * (2 * DBL_EPSILON)) * vec{e[0], e[1], e[2]};
    }
    // The components are rounded apart, each either way: the farthest of the
    // corners (the other four are their opposites).
    double reach = 0;
    for (vec sum : {column[0] + column[1] + column[2], column[0] + column[1] - column[2],
                    column[0] - column[1] + column[2], column[0] - column[1] - column[2]})
        reach = std::max(reach, norm(sum));
    return std::isnan(reach) ? INFINITY : reach;
}

bool izzo(const geometry& g, bool prograde, long max_revs, std::vector<solution>& out) {
    transfer tr(g, prograde);
    double lambda = tr.lambda, m = tr.m;
    problem p(lambda, m, tr.T);
    double T = p.T;

    // Revolution counts that fit: at most T / pi, one fewer when the minimum
    // time of the last count is above T.
    double t00 = std::atan2(std::sqrt(m), lambda) + lambda * std::sqrt(m);
    double fit = std::floor(T / M_PI);
    long nmax = 0;
    if (fit >= 1) {
        if (fit > static_cast<double>(max_revs)) {
            // Every count up to max_revs has its minimum time below T.
            nmax = max_revs;
        } else {
            nmax = static_cast<long>(fit);
            if (T < t00 + nmax * M_PI && !p.has_revs(nmax)) --nmax;
        }
    }
    if (nmax > max_solved_revs) {
        PyErr_Format(PyExc_ValueError,
                     "more than %ld revolutions fit the time of flight; lower max_revs",
                     max_solved_revs);
        return false;
    }
    out.reserve(out.size() + 1 + 2 * nmax);
    size_t found = out.size();

    // The velocities of root x on count n, when x is a root, a double holds
    // their angular momentum, they make one conic, and a double holds the
    // revolutions they make; `why` says which failed.
    const char* why = unresolved;
    auto add = [&](double x, long n) {
        // x = -1: the root lies nearer -1 than a double resolves.
        why = x == -1 ? geometry::too_long : unresolved;
        if (x == -1 || std::isnan(x)) return false;
        double y = tr.y_of(x);
        solution s = tr.velocities(x, y);
        if (!g.momentum_held(s.v1, tr.momentum(x, y), prograde)) {
            why = geometry::momentum_lost;
            return false;
        }
        if (!g.conic(s.v1, s.v2)) return false;
        if (!g.holds(n, tr.inverse_axis(x), s.v1)) {
            why = geometry::too_long;
            return false;
        }
        out.push_back(s);
        return true;
    };

    double t1 = 2.0 / 3 * (1 - lambda * lambda * lambda);
    double x0;
    if (T >= long_flight) {
        // Far out the time goes as pi / (1 - x^2)^1.5 (an orbit through apoapsis
        // at infinity); Izzo's guess would lie nearer x = -1 than the root,
        // where the time is steepest.
        double rho0 = std::cbrt((M_PI / T) * (M_PI / T));
        x0 = -1 + rho0 / (1 + std::sqrt(1 - rho0));
    } else if (T >= t00) {
        x0 = -(T - t00) / (T - t00 + 4);
    } else if (T <= t1) {
        x0 = t1 * (t1 - T) / (2.0 / 5 * (1 - std::pow(lambda, 5)) * T) + 1;
    } else {
        x0 = std::pow(T / t00, std::log2(t1 / t00)) - 1;
    }

    // The zero-revolution root goes with the first revolution counts; the
    // counts are solved a few at a time, in order, so that a count without
    // solutions ends the work.
    search batch[1 + 2 * counts_per_batch];
    batch[0] = {x0, 0};
    size_t size = 1;
    for (long first = 1;; first += counts_per_batch) {
        long last = std::min(nmax, first + counts_per_batch - 1);
        for (long n = first; n <= last; ++n) {
            double tmp = two_thirds_power((n * M_PI + M_PI) / (8 * T));
            batch[size++] = {(tmp - 1) / (tmp + 1), n};
            tmp = two_thirds_power(8 * T / (n * M_PI));
            batch[size++] = {(tmp - 1) / (tmp + 1), n};
        }
        p.solve({batch, size});
        size_t i = 0;
        if (first == 1) {
            // Without it the list would not begin with zero revolutions.
            double x = batch[i++].result();
            if (!add(std::isnan(x) ? p.zero_revolutions_bisected() : x, 0)) {
                PyErr_SetString(PyExc_ValueError, why);
                return false;
            }
        }
        bool ended = false;
        for (; i < size; i += 2) {
            // A count either of whose roots fails ends the list, which keeps
            // the order: the minimum-time test can be fooled by a nearly
            // rectilinear geometry, and on the longest flights the lower
            // counts are the first whose revolutions a double cannot hold.
            size_t before = out.size();
            if (!add(batch[i].result(), batch[i].n) ||
                !add(batch[i + 1].result(), batch[i + 1].n)) {
                out.resize(before);
                ended = true;
                break;
            }
        }
        if (ended || last == nmax) break;
        size = 0;
    }
    for (size_t i = found; i < out.size(); ++i) {
        if (!g.in_km_s(out[i].v1) || !g.in_km_s(out[i].v2)) {
            out.resize(found);
            return false;
        }
    }
    return true;
}

}  // namespace lambert
