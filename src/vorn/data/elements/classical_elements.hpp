// ClassicalElements: a classical element set in _AstroElements' array.
#pragma once
#include "vorn/data/elements/element_set.hpp"

VORN_ELEMENT_SET_STRUCT(ClassicalElements, _AstroElements, classical_elements)
