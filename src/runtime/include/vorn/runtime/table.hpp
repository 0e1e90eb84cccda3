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
// it; slot_descriptions.hpp makes it from the slots' own descriptions.
#pragma once
#include <Python.h>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace vorn {

// The description of a table's slots (see above): a new reference, or null
// with an exception set.
using describe_table = PyObject* (*)();

// Publish `table` in the class dict with its description. Call after
// PyType_Ready.
int publish_table(PyTypeObject* type, void* table, describe_table describe);

// The published table of `type`, or null with KeyError set.
void* fetch_table(PyTypeObject* type);

// Fetch `module.name` as a class whose instances are at least `size` bytes;
// `table` (when given) receives its method table. Returns a borrowed pointer
// to a class the runtime keeps alive for the life of the process.
PyTypeObject* import_class(const char* module, const char* name, size_t size,
                           void** table = nullptr);
template <class Table>
PyTypeObject* import_class(const char* module, const char* name, size_t size, Table*& table) {
    return import_class(module, name, size, reinterpret_cast<void**>(&table));
}

// One class of a run that a module imports in a fixed order: its table is
// fetched unless `table` is false; `keep` and `keep_table` (when given)
// receive the class and its table.
struct class_import {
    const char* module;
    const char* name;
    size_t size;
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

}  // namespace vorn
