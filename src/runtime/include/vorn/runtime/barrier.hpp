// The edge between the interpreter (or another C caller) and C++ code: no
// exception may cross it, since C callers cannot unwind. Every entry the
// runtime generates runs its C++ work through `guarded`; a failed allocation
// becomes MemoryError, any other exception a SystemError, and the entry
// returns its failure value.
//
// The one thing that passes is forced unwinding: the interpreter ends a
// daemon thread that takes its lock back while it finalises by unwinding its
// stack, and that must reach the thread's start (a catch that swallows it
// aborts the process). So nothing on a path that can take the interpreter
// lock is `noexcept`. Forced unwinding is no C++ exception: it is told by
// having no exception_ptr (catching it as abi::__forced_unwind& binds a
// reference to nothing, which the sanitizers rightly report).
#pragma once
#include <Python.h>
#include <exception>
#include <new>
#include <utility>

namespace vorn {

// Set the Python error for the exception being handled.
void raise_from_cpp_exception() noexcept;

// (Inlined: a method's body is mostly a native call, a separate frame around
// it would cost as much.)
template <class F, class R>
[[gnu::always_inline]] inline R guarded(F&& work, R on_error) {
    try {
        return std::forward<F>(work)();
    } catch (...) {
        if (!std::current_exception()) throw;
        raise_from_cpp_exception();
        return on_error;
    }
}

}  // namespace vorn
