// Typed views: a record's inline array seen from Python without a copy. A view
// is one-dimensional, of doubles (format "d") or signed 32-bit or 64-bit
// integers ("i", "q"), supports indexing (negative from the end), slicing (a
// view over the same storage), len, shape, ndim, itemsize, nbytes, format and
// the buffer protocol, and converts element writes as the record's setters
// do. It holds a reference to the record, so it can never outlive the storage
// it reads.
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include "vorn/runtime/props.hpp"

namespace vorn {

// A new view over `n` elements at `data`, which lie inside `owner`.
PyObject* make_view(PyObject* owner, double* data, Py_ssize_t n);
PyObject* make_view(PyObject* owner, int32_t* data, Py_ssize_t n);
PyObject* make_view(PyObject* owner, int64_t* data, Py_ssize_t n);

// The view class (one per process, shared by every module).
PyTypeObject* view_type();

namespace detail {
template <auto M> PyObject* get_view(PyObject* self, void*) {
    auto& a = field<M>(self);
    return make_view(self, a, static_cast<Py_ssize_t>(std::size(a)));
}
}  // namespace detail

// Property returning a new view of the array member M on every access.
template <auto M> constexpr PyGetSetDef view(const char* name, const char* doc = nullptr) {
    return {name, detail::get_view<M>, nullptr, doc, nullptr};
}

}  // namespace vorn
