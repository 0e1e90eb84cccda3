// Method tables shared between modules: a class publishes its table in its
// dict under `__pyx_vtable__` (a capsule with a null name, as outside
// importers expect), and an importing module takes the class with a check of
// its instance layout and fetches the table.
//
// Beside the table, as the capsule's context, a class publishes the
// description of its slots: a function that gives, in slot order,
// ((name, result, (param, ...), flagged), ...). A kind is "obj", "i32",
// "i64", "f64", "chr", "bool", "void" or "raw" (a native address); a
// parameter of a class is given as the class itself. Tests and tools read
// it, and importers compare it with the slots their header declares
// (slots.hpp), so that a class carrying another's table is refused.
//
// A class is known to other modules by one declaration beside its struct,
//
//   VORN_CLASS(LLH, "vorn.data.llh", "LLH", LLH_table)
//
// and imported by that struct: vorn::import_class<LLH>(llh_table), or
// vorn::import_classes<Vector2, ..., Vector3>() for a run. The module that
// makes the class names it from that declaration too, `.name =
// VORN_CLASS_NAME(LLH)`, which fails the build unless the declaration names
// that module (the import path its build gives it, VORN_IMPORT_PATH).
//
// A class that others import by name alone (no layout of theirs to check)
// is declared once as a named_class, beside the module that makes it:
//
//   inline constexpr vorn::named_class AstroError_class{"vorn.data.astro_error", "AstroError"};
//
// and that module names it VORN_NAMED_CLASS_NAME(AstroError_class).
#pragma once
#include <Python.h>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace vorn {

// The description of a table's slots (see above): a new reference, or null
// with an exception set.
using describe_table = PyObject* (*)();

// Publish `table` in the class dict with its description. Call after
// PyType_Ready.
int publish_table(PyTypeObject* type, void* table, describe_table describe);

// The table `type` publishes in its own dict, or null with an error naming
// the class: KeyError when it publishes none (a subclass has none of its
// own), ValueError when something else than a table's capsule stands there.
void* fetch_table(PyTypeObject* type);

// A class of some module as other modules know it, declared once beside
// its instance struct (VORN_CLASS): where it lives, its instance size and,
// when it has a method table, the description of the slots its importers
// were built against.
struct class_id {
    const char* module;
    const char* name;
    size_t size;
    bool table = false;              // it has a method table
    describe_table slots = nullptr;  // what the table's slots are, for its importers
};

// A class known by its module (dotted name) and name alone.
struct named_class {
    const char* module;
    const char* name;
};

// "module.name" of the class declared as C (a class_id or a named_class).
template <const auto& C> inline constexpr auto dotted_name = [] {
    constexpr std::string_view module = C.module, name = C.name;
    std::array<char, module.size() + name.size() + 2> out{};
    size_t at = 0;
    for (char c : module) out[at++] = c;
    out[at++] = '.';
    for (char c : name) out[at++] = c;
    return out;
}();

template <class... T> struct table_type {
    using type = void;
};
template <class T> struct table_type<T> {
    using type = T;
};

// The identity of the class whose instance struct is S (or whose tag is S,
// for classes that share one struct), and its table struct.
template <class S> struct class_of;
template <class S> inline constexpr const class_id& id_of = class_of<S>::id;

// Fetch `id.module`.`id.name` as a class whose instances are at least
// `id.size` bytes; `table` (when given) receives its method table, fetched
// as fetch_table does, whose published description must be the one declared
// (`id.slots`): a class with another's table (its capsule copied, say) would
// have its slots called as the wrong functions. (A class declared with a
// table but not its slots has its table fetched unchecked: an importer that
// never calls it.) Returns a borrowed pointer to a class the runtime keeps
// alive for the life of the process.
PyTypeObject* import_class(const class_id& id, void** table = nullptr);
template <class S> PyTypeObject* import_class(typename class_of<S>::table*& table) {
    return import_class(id_of<S>, reinterpret_cast<void**>(&table));
}
template <class S> PyTypeObject* import_class() { return import_class(id_of<S>); }

// One class of a run that a module imports in a fixed order: its table,
// when it has one, is fetched (and checked) unless `table` is false; `keep`
// and `keep_table` (when given) receive the class and its table.
struct class_import {
    const class_id& id;
    bool table = true;
    PyTypeObject** keep = nullptr;
    void** keep_table = nullptr;
};

// Import `classes` in order, as import_class does each; the last one, or
// null at the first failure. Every run of classes a module imports goes
// through here.
PyTypeObject* import_classes(std::span<const class_import> classes);
inline PyTypeObject* import_classes(std::initializer_list<class_import> classes) {
    return import_classes(std::span<const class_import>(classes.begin(), classes.size()));
}
// The classes S..., in order, their tables checked where they have one.
template <class... S> PyTypeObject* import_classes() {
    return import_classes({class_import{id_of<S>}...});
}

}  // namespace vorn

// Declares the identity of the class defined by the module MODULE (its
// dotted name) as NAME, whose instance struct is Struct, and the struct of
// its method table when it has one (whose slots VORN_TABLE_SLOTS declares).
#define VORN_CLASS(Struct, MODULE, NAME, ...) VORN_CLASS_ID(Struct, Struct, MODULE, NAME, __VA_ARGS__)
// The same for one of several classes that share the instance struct
// Struct, known by the tag Tag (declared here).
#define VORN_CLASS_TAGGED(Tag, Struct, MODULE, NAME, ...) \
    struct Tag;                                           \
    VORN_CLASS_ID(Tag, Struct, MODULE, NAME, __VA_ARGS__)
#define VORN_CLASS_ID(Key, Struct, MODULE, NAME, ...)                                     \
    template <> struct vorn::class_of<Key> {                                             \
        using table = typename vorn::table_type<__VA_ARGS__>::type;                      \
        static constexpr vorn::class_id id{                                              \
            MODULE, NAME, sizeof(Struct)                                                 \
            __VA_OPT__(, true, &vorn::table_slots<__VA_ARGS__>::describe)};              \
    };

// The dotted name of a class for the module that makes it, from its one
// declaration (VORN_CLASS of the struct S, or the named_class C), which must
// name this module.
#define VORN_CLASS_NAME(S) VORN_DECLARED_NAME(vorn::id_of<S>)
#define VORN_NAMED_CLASS_NAME(C) VORN_DECLARED_NAME(C)
#define VORN_DECLARED_NAME(C)                                                              \
    ([] {                                                                                  \
        static_assert(std::string_view(C.module) == VORN_IMPORT_PATH,                       \
                      "the class " #C " is declared in another module than the one that " \
                      "makes it (" VORN_IMPORT_PATH ")");                                  \
        return vorn::dotted_name<C>.data();                                                \
    }())
