// Metasingleton, the metaclass of every singleton class, as the modules that
// import it by name know it (its one declaration).
#pragma once
#include "vorn/runtime/table.hpp"

inline constexpr vorn::named_class Metasingleton_class{"vorn.metasingleton", "Metasingleton"};
