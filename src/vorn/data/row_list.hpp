// The elements of the pass and field-of-view lists: one record per row of
// doubles, whose K fields from `First` on are the row's leading columns in
// order. The build makes it directly, without a constructor call per row.
#pragma once
#include <Python.h>
#include <cstddef>
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

namespace data {

template <auto First, Py_ssize_t K> struct row_element {
    static constexpr Py_ssize_t columns = K;
    static inline PyTypeObject* type = nullptr;   // set before the list class is made

    static PyObject* make(const double* row) {
        PyObject* o = type->tp_alloc(type, 0);
        if (o) {
            using S = vorn::detail::cls_of<First>;
            double* fields = &(reinterpret_cast<S*>(o)->*First);
            for (Py_ssize_t i = 0; i < K; ++i) fields[i] = row[i];
        }
        return o;
    }
};

}  // namespace data
