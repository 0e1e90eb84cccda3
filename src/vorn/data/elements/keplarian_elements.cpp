// KeplarianElements: an _AstroElements without fields or operations of its own.
#include "vorn/data/elements/keplarian_elements.hpp"

VORN_ELEMENT_SET(keplarian_elements, KeplarianElements, "Keplerian orbital elements",
                 _AstroElements)
