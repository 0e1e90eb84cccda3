// MeanKeplarianElements: a, ecc, inc, ma, raan, aop in _elements[0..5].
#pragma once
#include "vorn/data/elements/keplarian_elements.hpp"

struct MeanKeplarianElements {
    KeplarianElements __pyx_base;
};
using MeanKeplarianElements_table = _AstroElements_table;
VORN_CLASS(MeanKeplarianElements, "vorn.data.elements.averaged_conic_elements",
           "MeanKeplarianElements", _AstroElements_table)
