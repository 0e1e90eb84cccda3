// Singleton facades: the public class over a service class, made by
// `Metasingleton` with one method of its own, `deinitialize`, which shuts the
// service down through the base and then forgets the instance, so that the
// next construction starts the service afresh. A facade module is one line:
//
//   VORN_FACADE(elset_service, TleService, TleWrapper, VORN_KEY_PAIR, ...)
//
// naming the module, the class (its base on the service frame is the one
// service_classes.hpp declares with it), and the classes it imports before
// the base, in order, by their instance structs (each declared with
// VORN_CLASS).
#pragma once
#include <Python.h>
#include <span>
#include <string_view>
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/table.hpp"
#include "vorn/services/instance.hpp"
#include "vorn/services/service_classes.hpp"

namespace vorn::services {

// Import `classes` (the last one is the facade's base) in order, then `from
// vorn.metasingleton import Metasingleton`, then create the class `name` with
// the namespace __module__, __qualname__, __metaclass__, deinitialize and
// bind it. The module keeps no name for the imported classes.
int define_facade(PyObject* module, const char* name, std::span<const class_import> classes);
template <class... C> int define_facade(PyObject* module, const char* name) {
    const class_import run[] = {class_import{id_of<C>}...};
    return define_facade(module, name, run);
}

}  // namespace vorn::services

// The facade Class (as service_classes.hpp declares it) of the module
// SHORT over Base, the last of the classes it imports (`...`, by their
// instance structs).
#define VORN_FACADE_OF(SHORT, Class, ...)                                                     \
    static_assert(std::string_view(vorn::services::classes::Class.module) == VORN_IMPORT_PATH, \
                  "the module of " #Class " is declared otherwise in service_classes.hpp");   \
    namespace {                                                                              \
    int exec(PyObject* m) {                                                                  \
        return vorn::services::define_facade<__VA_ARGS__>(m, vorn::services::classes::Class.name); \
    }                                                                                        \
    }                                                                                        \
    VORN_MODULE(SHORT, exec)

// The facade Class over the service class on the frame that its declaration
// names as its base (its layout; the facade never calls its table, which is
// fetched as is).
#define VORN_FACADE(SHORT, Class, ...)                                                       \
    namespace {                                                                              \
    struct Class##_base_on_frame;                                                            \
    }                                                                                        \
    template <> struct vorn::class_of<Class##_base_on_frame> {                               \
        using table = void;                                                                  \
        static constexpr vorn::class_id id{vorn::services::classes::Class##_base.module,     \
                                           vorn::services::classes::Class##_base.name,       \
                                           sizeof(vorn::services::any_service), true};       \
    };                                                                                       \
    VORN_FACADE_OF(SHORT, Class, __VA_ARGS__ __VA_OPT__(, ) Class##_base_on_frame)
