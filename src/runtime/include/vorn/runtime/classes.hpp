// Extension classes shared between modules. Each mechanism has its own
// header; this one gathers them and keeps the pickling refusal.
#pragma once
#include <Python.h>
#include <string>
#include "vorn/runtime/convert.hpp"
#include "vorn/runtime/dispatch.hpp"
#include "vorn/runtime/entry_points.hpp"
#include "vorn/runtime/source.hpp"
#include "vorn/runtime/table.hpp"
#include "vorn/runtime/unraisable.hpp"

namespace vorn {

// Refuse pickling of a readied class: `__reduce__` and `__setstate__` raise
// TypeError with `message`, for the class and its subclasses.
int refuse_pickling(PyTypeObject* type, std::string message);
inline constexpr const char* nontrivial_cinit = "no default __reduce__ due to non-trivial __cinit__";

}  // namespace vorn
