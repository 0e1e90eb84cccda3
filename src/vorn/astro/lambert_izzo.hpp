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


    // The non-dimensional time of flight at x with n complete revolutions.
    double time(double x, long n) const;

    // 1 - lambda and 1 + lambda, each without cancellation.
    double less() const { return lambda > 0 ? m / (1 + lambda) : 1 - lambda; }
    double more() const { return lambda < 0 ? m / (1 - lambda) : 1 + lambda; }

private:
    vec ir1, ir2, it1, it2;  // radial and transverse unit vectors at each position
    double r1n, r2n, inv_r1n, inv_r2n, gamma, sigma;
    double less_rho, more_rho;  // 1 - rho, 1 + rho for rho = (r1n - r2n) / c
};

// Every solution with up to max_revs complete revolutions, appended to `out`
// in km/s: zero revolutions first, then the left and the right branch of
// each revolution count that has solutions. A root that cannot be resolved
// is left out; the others are kept. `g` must have passed its check. False
// with a ValueError set when no orbit can be resolved.
bool izzo(const geometry& g, bool prograde, long max_revs, std::vector<solution>& out);

}  // namespace lambert
