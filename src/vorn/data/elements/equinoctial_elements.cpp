// EquinoctialElements: an _AstroElements without fields of its own.
#include "vorn/data/elements/equinoctial_elements.hpp"

VORN_ELEMENT_SET(equinoctial_elements, EquinoctialElements, "Equinoctial Orbital Elements",
                 _AstroElements)
