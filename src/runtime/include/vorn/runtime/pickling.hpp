// Pickling: refusal, and the checksum protocol.
//
// Refusal: `__reduce__` and `__setstate__` of the class (and its subclasses)
// raise TypeError with the class's message, which the two methods carry.
//
// The checksum pickling protocol. A class describes its state once (checksum,
// member list, how to read and apply its members) and gets `__reduce__`,
// `__setstate__` and the module-level reconstruction function
// `__pyx_unpickle_<Class>(__pyx_type, __pyx_checksum, __pyx_state)`:
//
//   __reduce__:  (fn, (type, checksum, state)), or with an instance dict d
//                (fn, (type, checksum, None), state + (d,)) so that unpickling
//                restores through __setstate__.
//   fn:          foreign checksum -> pickle.PickleError
//                "Incompatible checksums (%s vs 0x... = (members))"; else
//                cls.__new__(type), then the state applied when not None.
//   state:       exactly a tuple; items 0..n-1 are the members, item n (when
//                present) updates the instance dict.
//
// Usage in a module:
//   vorn::pickle_spec spec{"__pyx_unpickle_X", 0x7d967b9, "_a, _b", 2, get_state, set_members};
//   tp_methods: VORN_PICKLING_METHODS(spec)
//   exec, after add_type: vorn::enable_pickling<spec>(m, &X_Type)
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/types.hpp"
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

inline constexpr const char* nontrivial_cinit = "no default __reduce__ due to non-trivial __cinit__";

// Refuse pickling of a readied class with `message`.
int refuse_pickling(PyTypeObject* type, const char* message);

struct pickle_spec {
    const char* function;    // name of the reconstruction function
    int32_t checksum;
    const char* members;     // member list as the checksum message shows it
    int count;               // number of members in the state
    // New tuple of the members' values, in member order.
    PyObject* (*get_state)(PyObject* self);
    // Apply items 0..count-1 of `state` (a tuple of any length; use
    // `state_item`); false with the exception set.
    bool (*set_members)(PyObject* self, PyObject* state);
    // When given and true for an instance, `__reduce__` hands the state to
    // `__setstate__` even without an instance dict (objects held in members).
    bool (*by_setstate)(PyObject* self) = nullptr;
    PyTypeObject* type = nullptr;   // set by enable_pickling
    PyObject* fn = nullptr;         // the module's reconstruction function
};

// Item i of a state tuple, borrowed; IndexError as the interpreter words it.
PyObject* state_item(PyObject* state, Py_ssize_t i);

// Convert `src` into `n` scratch values with `conv` and copy them into `out`
// only when all converted. A length other than n, or an iteration that gives
// more or fewer items, raises IndexError "too many values found during array
// assignment, expected %zd" / "not enough values found during array
// assignment, expected %zd, got %zd".
bool assign_array_items(PyObject* src, Py_ssize_t n, void* scratch, size_t itemsize,
                        bool (*conv)(PyObject*, void*));
template <class T, size_t N>
bool assign_array(PyObject* src, T (&out)[N]) {
    T scratch[N];
    auto conv = [](PyObject* o, void* slot) { return to(o, *static_cast<T*>(slot)); };
    if (!assign_array_items(src, static_cast<Py_ssize_t>(N), scratch, sizeof(T), conv))
        return false;
    for (size_t i = 0; i < N; ++i) out[i] = scratch[i];
    return true;
}

PyObject* pickle_reduce(pickle_spec& spec, PyObject* self);
PyObject* pickle_setstate(pickle_spec& spec, PyObject* self, PyObject* state);
PyObject* pickle_unpickle(pickle_spec& spec, signature& sig, PyObject* const* args,
                          Py_ssize_t nargs, PyObject* kwnames);
int add_unpickle_function(PyObject* module, pickle_spec& spec, PyTypeObject* type,
                          PyMethodDef* def);

// Text signatures of the pickling methods (no docstring of their own).
inline constexpr char reduce_signature[] = "__reduce__($self, /)\n--\n\n";
inline constexpr char setstate_signature[] = "__setstate__($self, state, /)\n--\n\n";

// The pickling methods and the reconstruction function of the class whose
// pickle_spec `Of::spec()` gives (read at each call: a record makes its own
// when its class is made).
template <class Of>
struct pickling_methods {
    static PyObject* reduce(PyObject* self, PyObject*) { return pickle_reduce(Of::spec(), self); }
    static PyObject* setstate(PyObject* self, PyObject* state) {
        return pickle_setstate(Of::spec(), self, state);
    }
    static PyObject* unpickle(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
        static signature sig{Of::spec().function, 3,
                             {"__pyx_type", "__pyx_checksum", "__pyx_state"}};
        return pickle_unpickle(Of::spec(), sig, args, nargs, kwnames);
    }
    static inline PyMethodDef pair[2] = {
        {"__reduce__", reduce, METH_NOARGS, reduce_signature},
        {"__setstate__", setstate, METH_O, setstate_signature}};
    static inline PyMethodDef& reduce_def = pair[0];
    static inline PyMethodDef& setstate_def = pair[1];
    static inline PyMethodDef unpickle_def{
        nullptr, fastcall(unpickle),
        METH_FASTCALL | METH_KEYWORDS, nullptr};
};

template <pickle_spec& P> struct spec_named {
    static pickle_spec& spec() { return P; }
};
template <pickle_spec& P> using pickling = pickling_methods<spec_named<P>>;

// Put the reconstruction function of P into the module; P's class is `type`.
template <pickle_spec& P>
int enable_pickling(PyObject* module, PyTypeObject* type) {
    return add_unpickle_function(module, P, type, &pickling<P>::unpickle_def);
}

}  // namespace vorn

#define VORN_PICKLING_METHODS(SPEC) \
    vorn::pickling<SPEC>::reduce_def, vorn::pickling<SPEC>::setstate_def
