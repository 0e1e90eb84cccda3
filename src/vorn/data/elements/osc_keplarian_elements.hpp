// OscKeplarianElements: an osculating Keplerian element set.
#pragma once
#include "vorn/data/elements/keplarian_elements.hpp"

VORN_ELEMENT_SET_STRUCT(OscKeplarianElements, KeplarianElements, osc_keplarian_elements)
