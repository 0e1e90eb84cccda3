// OscKeplarianElements: a KeplarianElements without fields of its own.
#include "vorn/data/elements/osc_keplarian_elements.hpp"

VORN_ELEMENT_SET(osc_keplarian_elements, OscKeplarianElements,
                 "Osculating Keplarian Orbital Elements", KeplarianElements)
