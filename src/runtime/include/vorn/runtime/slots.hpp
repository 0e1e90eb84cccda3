// Descriptions of method-table slots, as a table publishes them beside it
// (table.hpp). A slot made from a method description describes itself
// (method.hpp); every table struct's header declares its slots by their
// members, so that their kinds come from the struct itself:
//
//   VORN_TABLE_SLOTS(LLH_table, VORN_SLOT(LLH_table, data_ptr))
//
// A class's module publishes that description, or its methods' own
// descriptions of the same slots (class_methods checks their names against
// it); an importing module compares what a class publishes with it
// (table.hpp), so that a class carrying another's table is refused.
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include "vorn/runtime/kinds.hpp"
#include "vorn/runtime/params.hpp"

namespace vorn {

// The name of a native value's kind in a slot's description (kinds.hpp).
template <class T> constexpr const char* kind_name() { return kind_name(kind_of<T>()); }

// (name, result, (param, ...), flagged): a slot whose parameters are
// described as callables' parameters are (objects: their class when they
// have one).
PyObject* describe_slot(const char* name, const char* result, const param* ps, int n,
                        bool flagged);
// The same for native parameters given by their kinds.
PyObject* describe_native_slot(const char* name, const char* result, const char* const* kinds,
                               int n, bool flagged);

// The description of a table whose slots are S, in order.
template <class... S> PyObject* describe_slots() {
    PyObject* items[] = {S::describe()..., nullptr};
    PyObject* t = PyTuple_New(sizeof...(S));
    for (size_t i = 0; i < sizeof...(S); ++i) {
        if (!items[i] || !t) {
            for (size_t j = 0; j < sizeof...(S); ++j) Py_XDECREF(items[j]);
            Py_XDECREF(t);
            return nullptr;
        }
    }
    for (size_t i = 0; i < sizeof...(S); ++i) PyTuple_SET_ITEM(t, i, items[i]);
    return t;
}

// A slot as its table struct declares it: `Member`, of the table struct,
// gives its kinds. Flagged: its last parameter is the dispatch flag, which no
// description shows.
template <fixed_string Name, auto Member, bool Flagged = false> struct table_entry;
template <fixed_string Name, class Table, class R, class Self, class... A,
          R (*Table::*Member)(Self*, A...), bool Flagged>
struct table_entry<Name, Member, Flagged> {
    using table = Table;
    static constexpr const char* name = Name.value;
    static constexpr int count = static_cast<int>(sizeof...(A)) - (Flagged ? 1 : 0);
    static_assert(count >= 0, "a flagged slot ends with the dispatch flag");
    static PyObject* describe() {
        static constexpr const char* kinds[] = {kind_name<A>()..., nullptr};
        if constexpr (Flagged)
            static_assert(std::is_same_v<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>,
                                         int>,
                          "a flagged slot ends with the dispatch flag");
        return describe_native_slot(Name.value, kind_name<R>(), kinds, count, Flagged);
    }
    // Where the member lies in the table.
    template <class T> static size_t offset_in() {
        static const T t{};
        return static_cast<size_t>(reinterpret_cast<const char*>(&(t.*Member)) -
                                   reinterpret_cast<const char*>(&t));
    }
};

// `entry` (a slot's description, stolen) with its object parameters given
// as `classes`, in order.
PyObject* with_param_classes(PyObject* entry, PyTypeObject* const* classes, int n);

// A slot as its class's module publishes it when its object parameters are
// of known classes (each a class, or the address of an imported class's
// pointer, in parameter order): Entry's description, with those classes.
template <class Entry, auto... Classes> struct typed_entry : Entry {
    static PyObject* describe() {
        PyTypeObject* classes[] = {detail::class_of<Classes>()...};
        return with_param_classes(Entry::describe(), classes, static_cast<int>(sizeof...(Classes)));
    }
};

// The slots of the table struct Table, in order (VORN_TABLE_SLOTS).
template <class Table> struct table_slots;

// SystemError: the slot `name` is declared out of its table's order.
PyObject* misplaced_slot(const char* name);

template <class Table, class... E> struct slot_list {
    static_assert(sizeof(Table) == sizeof...(E) * sizeof(void (*)()),
                  "every slot of a table is declared, each once");
    static_assert((std::is_base_of_v<typename E::table, Table> && ...),
                  "a slot of another table");
    static constexpr std::string_view names[] = {std::string_view(E::name)...};
    // The description, once the slots are known to be declared in the
    // table's order (slot numbers are what importers call).
    static PyObject* describe() {
        size_t k = 0;
        const char* misplaced = nullptr;
        ((misplaced = misplaced ? misplaced
                                : E::template offset_in<Table>() == k * sizeof(void (*)())
                                      ? nullptr
                                      : E::name,
          ++k),
         ...);
        return misplaced ? misplaced_slot(misplaced) : describe_slots<E...>();
    }
};

}  // namespace vorn

#define VORN_SLOT(Table, name) vorn::table_entry<#name, &Table::name>
#define VORN_FLAGGED_SLOT(Table, name) vorn::table_entry<#name, &Table::name, true>
// Declares the slots of the table struct Table (at namespace scope).
#define VORN_TABLE_SLOTS(Table, ...) \
    template <> struct vorn::table_slots<Table> : vorn::slot_list<Table, __VA_ARGS__> {};
