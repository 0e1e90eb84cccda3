// KeplarianElements: a Keplerian element set; the fields and the table are
// _AstroElements' own.
#pragma once
#include "vorn/data/elements/orbit_parameters.hpp"

struct KeplarianElements {
    _AstroElements __pyx_base;
};
using KeplarianElements_table = _AstroElements_table;
