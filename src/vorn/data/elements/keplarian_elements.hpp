// KeplarianElements: a Keplerian element set; the fields and the table are
// _AstroElements' own.
#pragma once
#include "vorn/data/elements/element_set.hpp"

VORN_ELEMENT_SET_STRUCT(KeplarianElements, _AstroElements, keplarian_elements)
