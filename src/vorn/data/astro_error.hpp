// AstroError, the error recorded against a key, as the modules that import it
// by name know it (its one declaration).
#pragma once
#include "vorn/runtime/table.hpp"

inline constexpr vorn::named_class AstroError_class{"vorn.data.astro_error", "AstroError"};
