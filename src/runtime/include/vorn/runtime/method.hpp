// Methods described once. An overridable method is one type:
//
//   method<Name, Result, Body, Doc, Params...>        flagged slot (override dispatch)
//   plain_method<Name, Result, Body, Doc, Params...>  slot without the flag
//
// `Body` is `Result::type body(Self*, Params::type...)`, the method's own
// work; `Doc` a named `const char[]` (or nullptr). From the description come:
//
//   ::table_slot()  the method-table entry. Flagged: `R (Self*, args..., int skip)`;
//                   with skip 0 on a Python subclass that overrides the name,
//                   the override runs with the arguments as Python objects and
//                   its result is checked and converted as `Result` says.
//   ::def()         the PyMethodDef of the Python entry, which runs the body
//                   (the forms of python_form below), its docstring led by the
//                   text signature "name($self, a, b)".
//   ::qualname      "module.Class.name", for unraisable reports.
//
// Results: `object_result` (new reference, null with the exception set),
// `text_result` (an override must give a str or None), `typed_result<T>` (an
// override must give a T), `raising_result<T>` (native; -1 with the exception
// set), `unraisable_result<T, E>` (native; the body fails by returning T{}
// with the exception set; a failure after the arguments were taken is reported
// as unraisable under the qualified name and E returned).
//
// Example (a vector's scalar product; `other` must be a Vector3):
//
//   constexpr char dot_doc[] = "The scalar product.";
//   double dot_body(Vector3* self, Vector3* other);
//   using dot = vorn::method<"dot", vorn::raising_result<double>, dot_body, dot_doc,
//                            vorn::typed_arg<"other", &Vector3_Type, Vector3*, false>>;
//   table.dot = dot::table_slot();
//   using methods = vorn::method_list<dot, ...>;      // .methods = methods::defs()
//   methods::ready(&Vector3_Type);                    // after the class is made
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include "vorn/runtime/types.hpp"
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/barrier.hpp"
#include "vorn/runtime/convert.hpp"
#include "vorn/runtime/dispatch.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/params.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/unraisable.hpp"

namespace vorn {

namespace detail {
template <class F> struct body_of;
template <class R, class S, class... A> struct body_of<R (*)(S*, A...)> {
    using self = S;
};
}  // namespace detail

// ---- results ---------------------------------------------------------------

struct object_result {
    using type = PyObject*;
    static constexpr bool unraisable = false;
    static PyObject* error() { return nullptr; }
    static bool from_override(PyObject* r, PyObject*& out) {
        out = Py_NewRef(r);
        return true;
    }
    static PyObject* to_python(PyObject* r) { return r; }
};

struct text_result : object_result {
    static bool from_override(PyObject* r, PyObject*& out) {
        if (!check_str_or_none(r)) return false;
        out = Py_NewRef(r);
        return true;
    }
};

template <auto Class, bool NoneOk = false> struct typed_result : object_result {
    static bool from_override(PyObject* r, PyObject*& out) {
        if (!check_set_type(r, detail::class_of<Class>(), NoneOk)) return false;
        out = Py_NewRef(r);
        return true;
    }
};

template <class T> struct raising_result {
    using type = T;
    static constexpr bool unraisable = false;
    static T error() { return static_cast<T>(-1); }
    static bool from_override(PyObject* r, T& out) { return to(r, out); }
    static PyObject* to_python(T v) {
        return v == static_cast<T>(-1) && PyErr_Occurred() ? nullptr : from(v);
    }
};

template <class T, auto OnError = T{}> struct unraisable_result {
    using type = T;
    static constexpr bool unraisable = true;
    static T on_error() { return OnError; }
    static bool from_override(PyObject* r, T& out) { return to(r, out); }
    static PyObject* to_python(T v) { return from(v); }
};

// ---- the method ------------------------------------------------------------

template <bool Flagged, fixed_string Name, class Result, auto Body, const char* Doc, class... P>
struct method_desc {
    using Self = typename detail::body_of<decltype(Body)>::self;
    using R = typename Result::type;
    using py = python_form<P...>;
    static constexpr size_t arity = sizeof...(P);
    static constexpr const char* name = Name.value;

    static inline PyObject* name_obj = nullptr;  // interned
    static inline PyObject* own = nullptr;       // the class's descriptor of the method
    static inline std::string qualname;
    static inline std::string source;  // the defining module's source file

    static R fail() {
        if constexpr (Result::unraisable) {
            // The method's own entry ends the traceback printed with the report.
            add_traceback(qualname.c_str(), source.c_str(), 0);
            write_unraisable(qualname.c_str());
            return Result::on_error();
        } else {
            return Result::error();
        }
    }

    // The body is the module's own C++: it runs behind the exception barrier.
    static R run(Self* self, typename P::type... a) {
        R r;
        if constexpr (Result::unraisable)
            r = guarded([&] { return Body(self, a...); }, R{});
        else
            r = guarded([&] { return Body(self, a...); }, Result::error());
        if constexpr (Result::unraisable) {
            if (r == R{} && PyErr_Occurred()) return fail();
        }
        return r;
    }

    static R call_override(PyObject* found, typename P::type... a) {
        ref fn = ref::steal(found);
        ref r;
        if constexpr (arity == 0) {
            r = ref::steal(PyObject_CallNoArgs(fn.get()));
        } else {
            ref packed[] = {ref::steal(P::to_python(a))...};
            PyObject* raw[arity];
            for (size_t i = 0; i < arity; ++i) {
                if (!packed[i]) return fail();
                raw[i] = packed[i].get();
            }
            r = ref::steal(PyObject_Vectorcall(fn.get(), raw, arity, nullptr));
        }
        R out;
        if (!r || !Result::from_override(r.get(), out)) return fail();
        return out;
    }

    static R slot(Self* self, typename P::type... a, int skip) {
        auto* o = reinterpret_cast<PyObject*>(self);
        if (!skip && may_override(o)) {
            PyObject* found;
            int k = lookup_override(o, name_obj, own, entry(), &found);
            if (k > 0) return call_override(found, a...);
            if (k < 0) return fail();
        }
        return run(self, a...);
    }

    static R plain(Self* self, typename P::type... a) { return run(self, a...); }

    static constexpr auto table_slot() {
        if constexpr (Flagged)
            return &slot;
        else
            return &plain;
    }

    // ---- the Python entry ----

    static Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

    static PyObject* py_noargs(PyObject* self, PyObject*) {
        return Result::to_python(run(self_of(self)));
    }

    static PyObject* py_one(PyObject* self, PyObject* o) {
        typename py::values v = py::initial();
        if (!py::take(&o, v)) return nullptr;
        return Result::to_python(run(self_of(self), std::get<0>(v)));
    }

    static PyObject* py_fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
        static signature sig{Name.value, py::required, {P::desc.name...}};
        typename py::values v = py::initial();
        if (!py::take(sig, args, nargs, kwnames, v)) return nullptr;
        return Result::to_python(
            std::apply([self](auto... x) { return run(self_of(self), x...); }, v));
    }

    static PyCFunction entry() { return py::template entry_of<method_desc>(); }

    // May throw std::bad_alloc (the docstring is made once).
    static PyMethodDef def() {
        return {Name.value, entry(), py::flags, py::doc(Name.value, "$self", Doc)};
    }

    // The table slot's description (slots.hpp).
    static PyObject* describe() {
        return describe_slot(Name.value, kind_name<R>(), py::params, static_cast<int>(arity),
                             Flagged);
    }

    // After the class is made: its name, its own descriptor, its qualname.
    static int ready(PyTypeObject* type) {
        if (!name_obj && !(name_obj = intern(Name.value))) return -1;
        bool named = guarded(
            [&] {
                qualname = std::string(type->tp_name) + "." + Name.value;
                source = source_file(type);
                return true;
            },
            false);
        if (!named) return -1;
        own = PyDict_GetItemWithError(type->tp_dict, name_obj);
        return own || !PyErr_Occurred() ? 0 : -1;
    }
};

template <fixed_string Name, class Result, auto Body, const char* Doc, class... P>
using method = method_desc<true, Name, Result, Body, Doc, P...>;
template <fixed_string Name, class Result, auto Body, const char* Doc, class... P>
using plain_method = method_desc<false, Name, Result, Body, Doc, P...>;

// The Python-visible methods of a class, in order.
template <class... M> struct method_list {
    // Their definitions followed by `extra` (such as the pickling methods),
    // built once; the class keeps pointing at them. Null with MemoryError.
    static PyMethodDef* defs(std::initializer_list<PyMethodDef> extra = {}) {
        static std::vector<PyMethodDef>* v = nullptr;
        if (v) return v->data();
        return guarded(
            [&] {
                auto* made = new std::vector<PyMethodDef>{M::def()...};
                made->insert(made->end(), extra);
                made->push_back({nullptr, nullptr, 0, nullptr});
                v = made;
                return v->data();
            },
            static_cast<PyMethodDef*>(nullptr));
    }
    static int ready(PyTypeObject* type) {
        int r = 0;
        ((r = r < 0 ? r : M::ready(type)), ...);
        return r;
    }
    // The description of a table of these methods' slots, in order.
    static PyObject* describe() { return describe_slots<M...>(); }
    // ... followed by slots `More` (the first, `void`, only starts the list).
    template <class Void, class... More> static PyObject* describe_with() {
        return describe_slots<M..., More...>();
    }
    // A method table whose first slots are these methods' slots, in order,
    // followed by `rest` (plain slots).
    template <class Table, class... Rest>
    static Table table(Rest... rest) {
        return Table{M::table_slot()..., rest...};
    }
    static constexpr std::string_view names[] = {std::string_view(M::name)..., {}};
};

// A slot that calls native code directly: its entry in the table struct
// (VORN_SLOT) and the function that fills it.
template <class Entry, auto Fn> struct native_fn {
    static constexpr const char* name = Entry::name;
    static constexpr auto fn = Fn;
    static PyObject* describe() { return Entry::describe(); }
};

// The methods and the method table of a hand-written class, declared once:
// the class's table `Tab` (the module's variable, whose struct's header
// declares its slots with VORN_TABLE_SLOTS), the Python methods `Methods` (a
// method_list) whose slots open it, then the native slots `N` (native_fn).
// Their names must be the declared slots, in order.
//
//   using slots = vorn::class_methods<&table, methods,
//                                     vorn::native_fn<VORN_SLOT(Vector3_table, data_ptr), data_ptr>>;
//   slots::define(m, Vector3_Type, {.name = ..., .doc = ...});
//
// `define` makes the class with the methods, the table filled, its
// description, and the methods' readiness (their names and own descriptors,
// which override dispatch needs) once the class exists. A record gives
// `defs()`, `describe` and `ready` to its record_spec, and fills the table
// with `fill()` before it is defined.
namespace detail {
// `s` as a template argument (N: its size with the terminator).
template <size_t N> constexpr fixed_string<N> fixed_from(std::string_view s) {
    char text[N]{};
    for (size_t i = 0; i + 1 < N; ++i) text[i] = s[i];
    return fixed_string<N>(text);
}
// The slot given at a place of a table, and the one the table declares
// there: when they differ, the error names both (an empty name: nothing there).
template <fixed_string Declared, fixed_string Given> struct slot_in_place {
    static constexpr bool value = std::string_view(Declared.value) == std::string_view(Given.value);
    static_assert(value, "a slot out of place: the table declares the first name here, the "
                         "class gives the second");
};
}  // namespace detail

template <auto* Tab, class Methods, class... N> struct class_methods {
    using Table = std::remove_pointer_t<decltype(Tab)>;
    static constexpr size_t m = std::size(Methods::names) - 1;
    static constexpr std::string_view natives[] = {std::string_view(N::name)..., {}};
    static constexpr auto& declared = table_slots<Table>::names;
    static constexpr size_t places =
        std::size(declared) > m + sizeof...(N) ? std::size(declared) : m + sizeof...(N);
    static constexpr std::string_view declared_at(size_t i) {
        return i < std::size(declared) ? declared[i] : std::string_view{};
    }
    static constexpr std::string_view given_at(size_t i) {
        return i < m ? Methods::names[i] : i < m + sizeof...(N) ? natives[i - m] : std::string_view{};
    }
    template <size_t... I> static constexpr bool names_match(std::index_sequence<I...>) {
        return (detail::slot_in_place<detail::fixed_from<declared_at(I).size() + 1>(declared_at(I)),
                                      detail::fixed_from<given_at(I).size() + 1>(given_at(I))>::value &&
                ...);
    }
    static_assert(names_match(std::make_index_sequence<places>{}),
                  "the methods, then the native slots, are the slots the table declares, in order");

    static Table* fill() {
        *Tab = Methods::template table<Table>(N::fn...);
        return Tab;
    }
    static PyMethodDef* defs(std::initializer_list<PyMethodDef> extra = {}) {
        return Methods::defs(extra);
    }
    static PyObject* describe() { return Methods::template describe_with<void, N...>(); }
    static int ready(PyTypeObject* type) { return Methods::ready(type); }

    static int define(PyObject* module, PyTypeObject& type, class_spec spec,
                      std::initializer_list<PyMethodDef> extra = {}) {
        if (!(spec.methods = defs(extra))) return -1;
        spec.table = fill();
        spec.describe = describe;
        spec.ready = ready;
        return define_class(module, type, spec);
    }
};

}  // namespace vorn
