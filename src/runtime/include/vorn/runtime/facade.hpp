// Singleton facades: the public class over a service class, made by
// `Metasingleton` with one method of its own, `deinitialize`, which shuts the
// service down through the base and then forgets the instance, so that the
// next construction starts the service afresh. A facade module is one call:
//
//   int exec(PyObject* m) {
//       return vorn::define_facade(m, "EnvConstService",
//           {{"vorn.services._earth_model_service", "_EnvConstService",
//             sizeof(_EnvConstService)}});
//   }
#pragma once
#include <Python.h>
#include <cstddef>
#include <initializer_list>
#include "vorn/runtime/table.hpp"

namespace vorn {

// Import `classes` (the last one is the facade's base) in order, then `from vorn.metasingleton import
// Metasingleton`, then create the class `name` with the namespace
// __module__, __qualname__, __metaclass__, deinitialize and bind it. The
// module keeps no name for the imported classes.
int define_facade(PyObject* module, const char* name, std::initializer_list<class_import> classes);

}  // namespace vorn
