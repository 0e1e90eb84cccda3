// Singleton facades: the public class over a service class, made by
// `Metasingleton` with one method of its own, `deinitialize`, which shuts the
// service down through the base and then forgets the instance, so that the
// next construction starts the service afresh. A facade module is one line:
//
//   VORN_FACADE(elset_service, TleService,
//       {"vorn.wrappers.tle_wrapper", "TleWrapper", sizeof(TleWrapper)},
//       VORN_KEY_PAIR, ...,
//       VORN_FACADE_BASE(_elset_service, _TleService))
//
// naming the module, the class, and the classes it imports in order (`false`
// after the size for a class that publishes no method table), its base last.
#pragma once
#include <Python.h>
#include <initializer_list>
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/table.hpp"
#include "vorn/services/instance.hpp"

namespace vorn::services {

// Import `classes` (the last one is the facade's base) in order, then `from
// vorn.metasingleton import Metasingleton`, then create the class `name` with
// the namespace __module__, __qualname__, __metaclass__, deinitialize and
// bind it. The module keeps no name for the imported classes.
int define_facade(PyObject* module, const char* name, std::initializer_list<class_import> classes);

}  // namespace vorn::services

// A base on the service frame, by its module and class (every such base has
// the frame's layout).
#define VORN_FACADE_BASE(SHORT, Base) \
    {"vorn.services." #SHORT, #Base, sizeof(vorn::services::any_service)}

#define VORN_FACADE(SHORT, Class, ...)                                                       \
    namespace {                                                                              \
    int exec(PyObject* m) { return vorn::services::define_facade(m, #Class, {__VA_ARGS__}); } \
    }                                                                                        \
    VORN_MODULE(SHORT, "vorn.services." #SHORT, exec)
