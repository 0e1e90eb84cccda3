// Errors of methods whose result cannot carry an exception (a native
// integer, floating value or address): the traceback goes to stderr, then the
// report goes to the unraisable hook under the method's qualified name.
#pragma once
#include <Python.h>

namespace vorn {

// Report the pending exception as unraisable under `qualname`, clearing it.
void write_unraisable(const char* qualname);

}  // namespace vorn
