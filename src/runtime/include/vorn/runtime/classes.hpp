// Extension classes shared between modules. Each mechanism has its own
// header; this one gathers them.
#pragma once
#include <Python.h>
#include "vorn/runtime/convert.hpp"
#include "vorn/runtime/dispatch.hpp"
#include "vorn/runtime/entry_points.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/embed.hpp"
#include "vorn/runtime/table.hpp"
#include "vorn/runtime/unraisable.hpp"

