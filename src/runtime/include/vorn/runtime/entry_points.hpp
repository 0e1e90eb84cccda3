// Native entry points exported by name: capsules in the module's
// `__pyx_capi__` dict, named with the function's signature string, which the
// importer compares with the one it expects.
//
// An entry point is declared once, in its exporter's header, and both sides
// name only that declaration:
//
//   inline constexpr vorn::entry_point<lambert::solver_fn> lambert_u_entry{
//       "vorn.astro.lambert", "lambert_u", "PyObject* (Vector3*, ...)"};
//   VORN_EXPORT_ENTRY(m, lambert::lambert_u_entry, u);          // the exporter
//   auto u = vorn::import_function(lambert::lambert_u_entry);    // an importer
//
// VORN_EXPORT_ENTRY fails the build unless the declaration names the module
// that exports it (the import path its build gives it, VORN_IMPORT_PATH).
#pragma once
#include <Python.h>
#include <string_view>

namespace vorn {

// Add `fn` to the module's `__pyx_capi__` under `name`, tagged with `sig`.
int export_function(PyObject* module, const char* name, void* fn, const char* sig);
// Fetch `name` from `module`'s `__pyx_capi__`, checking its signature.
void* import_function(const char* module, const char* name, const char* sig);

// An entry point of the function type Fn: the module that exports it (dotted
// name), its name and its signature string.
template <class Fn> struct entry_point {
    const char* module;
    const char* name;
    const char* sig;
};
template <class Fn> int export_function(PyObject* module, const entry_point<Fn>& e, Fn fn) {
    return export_function(module, e.name, reinterpret_cast<void*>(fn), e.sig);
}
// The function, or null with an error set.
template <class Fn> Fn import_function(const entry_point<Fn>& e) {
    return reinterpret_cast<Fn>(import_function(e.module, e.name, e.sig));
}

}  // namespace vorn

#define VORN_EXPORT_ENTRY(into, E, fn)                                                    \
    ([&] {                                                                                \
        static_assert(std::string_view((E).module) == VORN_IMPORT_PATH,                   \
                      "the entry point " #E " is declared with another module than its "  \
                      "exporter, " VORN_IMPORT_PATH);                                     \
        return vorn::export_function(into, E, fn);                                        \
    }())
