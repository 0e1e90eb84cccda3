// EquinoctialElements: an equinoctial element set in _AstroElements' array.
#pragma once
#include "vorn/data/elements/element_set.hpp"

VORN_ELEMENT_SET_STRUCT(EquinoctialElements, _AstroElements, equinoctial_elements)
