// ClassicalElements: an _AstroElements without fields of its own.
#include "vorn/data/elements/classical_elements.hpp"

VORN_ELEMENT_SET(classical_elements, ClassicalElements, "Classical Orbital Elements",
                 _AstroElements)
