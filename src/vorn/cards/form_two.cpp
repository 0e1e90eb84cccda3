// An empty module of the cards package: it defines nothing.
#include "vorn/runtime/runtime.hpp"

namespace {
int exec(PyObject*) { return 0; }
}  // namespace

VORN_MODULE(form_two, exec)
