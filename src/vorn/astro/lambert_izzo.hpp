// Izzo's multi-revolution Lambert solver, shared by LambertProblem and the
// single-problem entry point lambert_omfes, and the terms of Lancaster and
// Blanchard it works in, which Battin's method shares.
#pragma once
#include <vector>
#include "vorn/astro/lambert.hpp"

namespace lambert {

struct solution {
    vec v1, v2;  // velocity at the first and at the second position
};

// A transfer in Lancaster and Blanchard's terms: the geometry parameter
// lambda (negative the long way), the non-dimensional time T, and from
// their x (cos(alpha / 2) on an ellipse, cosh on a hyperbola) and
// y = sqrt(1 - lambda^2 (1 - x^2)) the velocities.
struct transfer {
    double lambda;
    double m;  // 1 - lambda^2, kept from c / s where lambda nears +-1
    double T;

    // `g` must have passed its check; everything is in its units.
    transfer(const geometry& g, bool prograde);

    // The velocities at both positions for Lancaster's x and y (unchecked).
    solution velocities(double x, double y) const;

    // y for x, without overflow where x is huge (the fastest hyperbolas).
    double y_of(double x) const {
        double ax = std::fabs(x);
        return ax < 1e100 ? std::sqrt(m + lambda * lambda * x * x)
                          : ax * std::sqrt(lambda * lambda + m / (x * x));
    }

    // The size of the angular momentum of the orbit of x and y, r1 times its
    // transverse speed (in the units of the geometry).
    double momentum(double x, double y) const {
        double lx = lambda * x;
        return gamma * sigma * std::fabs(lx < 0 ? m / (y - lx) : y + lx);
    }

    // y for w = 1 - x^2.
    double y_of_w(double w) const { return std::sqrt(1 - lambda * lambda * w); }

    // The inverse of the semi-major axis of the orbit of x (negative on a
    // hyperbola).
    double inverse_axis(double x) const { return (1 - x) * (1 + x) * two_by_s; }

    // How far two units of rounding in each component of the departure
    // velocity s.v1 of the zero-revolution orbit of x may move the arrival
    // after the time of flight tof: what rounding the answer to a double
    // (and the rounding of its computation) answers for. Infinite where a
    // double cannot tell.
    double rounding_reach(double x, const solution& s, double tof) const;

    // The non-dimensional time of flight at x with n complete revolutions.
    double time(double x, long n) const;

    // 1 - lambda and 1 + lambda, each without cancellation.
    double less() const { return lambda > 0 ? m / (1 + lambda) : 1 - lambda; }
    double more() const { return lambda < 0 ? m / (1 - lambda) : 1 + lambda; }

private:
    vec ir1, ir2, it1, it2;  // radial and transverse unit vectors at each position
    double r1n, r2n, inv_r1n, inv_r2n, s, two_by_s, gamma, sigma;
    double less_rho, more_rho;  // 1 - rho, 1 + rho for rho = (r1n - r2n) / c
};

// Every solution with up to max_revs complete revolutions, appended to `out`
// in km/s: zero revolutions first, then the left and the right branch of
// each revolution count in turn from one, so that solution i makes (i + 1) / 2
// revolutions. The counts end at the first one that has no solutions or whose
// two solutions double precision cannot resolve (their roots, or the
// revolutions they make, which on the longest flights hang on the last bits
// of the velocity). `g` must have passed its check. False with a ValueError
// set, saying why, when the zero-revolution solution cannot be resolved.
bool izzo(const geometry& g, bool prograde, long max_revs, std::vector<solution>& out);

}  // namespace lambert
