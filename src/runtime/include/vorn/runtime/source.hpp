// Kept for facade.cpp until it moves to the services: Python code made at
// run time runs through run_embedded (embed.hpp) like the embedded files.
#pragma once
#include "vorn/runtime/embed.hpp"

namespace vorn {

inline int run_source(PyObject* module, const char* source) {
    return run_embedded(module, {source, nullptr});
}

}  // namespace vorn
