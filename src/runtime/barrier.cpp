/*
 * Turns the C++ exception being handled into a Python error. It rethrows that exception, so it
 * must run inside a catch handler.
 */
#include "vorn/runtime/barrier.hpp"

namespace vorn {

void raise_from_cpp_exception() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_Format(PyExc_SystemError, "unexpected C++ exception: %s", e.what());
    } catch (...) {
        PyErr_SetString(PyExc_SystemError, "unexpected C++ exception");
    }
}

}  // namespace vorn
