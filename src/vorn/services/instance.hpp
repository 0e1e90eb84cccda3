// The layout of every service instance: its method table, then its binding
// (None when unset). A module that only imports a service class checks it
// against `any_service`.
#pragma once
#include <Python.h>

namespace vorn::services {

template <class Binding> struct instance {
    PyObject_HEAD
    void* vtab;
    Binding* binding;
};
using any_service = instance<PyObject>;

}  // namespace vorn::services
