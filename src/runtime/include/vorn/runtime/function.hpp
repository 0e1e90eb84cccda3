// Functions and constructors described once, as methods are (method.hpp):
//
//   function<Name, Result, Body, Doc, Params...>
//       `Body` is `Result::type body(Params::type...)`. From it come
//       ::def()         the module's PyMethodDef, "name($module, a, b)"
//       ::static_def()  the same as a static method of a class, "name(a, b)"
//       ::class_def()   as a class method, "name($type, a, b)"
//       ::entry         the native entry point `R (Params::type..., int)` for
//                       `__pyx_capi__` (the int is a flag native callers pass),
//                       whose objects are tested as the Python entry tests them
//
//   constructor<Body, Params...>
//       `Body` is `PyObject* body(PyTypeObject* type, Params::type...)`, the
//       new instance; errors are named "__cinit__". From it come ::tp_new,
//       ::vectorcall (calls of the class itself) and ::params / ::count (the
//       class's text signature, class_spec::params).
//
//   method_defs<F::static_def, ...>()  a class's PyMethodDef array of such
//                                      definitions, built once
//
// Example (a module function with a default):
//
//   constexpr char solve_doc[] = "The transfer from r1 to r2 in tof seconds ...";
//   PyObject* solve(Vector3* r1, Vector3* r2, double tof, bool prograde);
//   using solve_fn = vorn::function<"solve", vorn::object_result, solve, solve_doc,
//       vorn::typed_arg<"r1", &Vector3_Type, Vector3*, false>, ...,
//       vorn::defaulted<vorn::arg<bool, "prograde">, "True", true>>;
//   exec:  if (vorn::add_functions<solve_fn, ...>(m) < 0) return -1;
#pragma once
#include <Python.h>
#include <tuple>
#include "vorn/runtime/barrier.hpp"
#include "vorn/runtime/method.hpp"
#include "vorn/runtime/params.hpp"

namespace vorn {

template <fixed_string Name, class Result, auto Body, const char* Doc, class... P>
struct function {
    using py = python_form<P...>;
    using R = typename Result::type;

    static R run(typename P::type... a) {
        if constexpr (Result::unraisable)
            return guarded([&] { return Body(a...); }, R{});
        else
            return guarded([&] { return Body(a...); }, Result::error());
    }

    // (Each entry is refused first until the module's import has succeeded.)
    static PyObject* py_noargs(PyObject*, PyObject*) {
        if (refused(Name.value)) return nullptr;
        return Result::to_python(run());
    }

    static PyObject* py_one(PyObject*, PyObject* o) {
        if (refused(Name.value)) return nullptr;
        typename py::values v = py::initial();
        if (!py::take(&o, v)) return nullptr;
        return Result::to_python(run(std::get<0>(v)));
    }

    static PyObject* py_fast(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
        if (refused(Name.value)) return nullptr;
        static signature sig{Name.value, py::required, {P::desc.name...}};
        typename py::values v = py::initial();
        if (!py::take(sig, args, nargs, kwnames, v)) return nullptr;
        return Result::to_python(std::apply([](auto... x) { return run(x...); }, v));
    }

    static PyCFunction python_entry() { return py::template entry_of<function>(); }

    // May throw std::bad_alloc (the docstring is made once).
    static PyMethodDef def() {
        return {Name.value, python_entry(), py::flags, py::doc(Name.value, "$module", Doc)};
    }
    static PyMethodDef static_def() {
        return {Name.value, python_entry(), py::flags | METH_STATIC,
                py::doc(Name.value, nullptr, Doc)};
    }
    // As a class method (the class comes first, and the body does not see it).
    static PyMethodDef class_def() {
        return {Name.value, python_entry(), py::flags | METH_CLASS,
                py::doc(Name.value, "$type", Doc)};
    }

    static R entry(typename P::type... a, int) {
        if (!(P::from_native(a) && ...)) return Result::error();
        return run(a...);
    }
};

template <auto Body, class... P> struct constructor {
    using py = python_form<P...>;

    static PyObject* build(PyTypeObject* t, typename py::values& v) {
        return guarded([&] { return std::apply([t](auto... x) { return Body(t, x...); }, v); },
                       static_cast<PyObject*>(nullptr));
    }

    static signature& sig() {
        static signature s{"__cinit__", py::required, {P::desc.name...}};
        return s;
    }

    static PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        PyObject* objs[py::arity > 0 ? py::arity : 1];
        typename py::values v = py::initial();
        if (!parse_args(sig(), args, kwds, objs) || !py::take(objs, v)) return nullptr;
        return build(t, v);
    }

    static PyObject* vectorcall(PyObject* t, PyObject* const* args, size_t nargsf,
                                PyObject* kwnames) {
        typename py::values v = py::initial();
        if (!py::take(sig(), args, PyVectorcall_NARGS(nargsf), kwnames, v)) return nullptr;
        return build(reinterpret_cast<PyTypeObject*>(t), v);
    }

    // What the class's text signature shows.
    static constexpr const param* params = py::params;
    static constexpr int count = static_cast<int>(py::arity);
};

// The method definitions that `Def...` make, in order, as the array a
// class or module keeps pointing at: built once; null with MemoryError.
template <PyMethodDef (*... Def)()> PyMethodDef* method_defs() {
    static PyMethodDef* defs = nullptr;
    if (!defs)
        defs = guarded([] { return new PyMethodDef[sizeof...(Def) + 1]{Def()..., {}}; },
                       static_cast<PyMethodDef*>(nullptr));
    return defs;
}

// Add a module's functions F, in order (from its exec function).
template <class... F> int add_functions(PyObject* module) {
    PyMethodDef* defs = method_defs<F::def...>();
    return defs ? PyModule_AddFunctions(module, defs) : -1;
}

}  // namespace vorn
