// Izzo's multi-revolution Lambert solver, shared by LambertProblem and the
// single-problem entry point lambert_omfes.
#pragma once
#include <vector>
#include "vorn/astro/lambert.hpp"

namespace lambert {

struct solution {
    vec v1, v2;  // velocity at the first and at the second position
};

// Every solution with up to max_revs complete revolutions, appended to `out`:
// zero revolutions first, then the left and the right branch of each
// revolution count that has solutions. `g` must have passed its check.
// False with a ValueError set when no orbit can be resolved.
bool izzo(const geometry& g, double tof, double mu, bool prograde, long max_revs,
          std::vector<solution>& out);

}  // namespace lambert
