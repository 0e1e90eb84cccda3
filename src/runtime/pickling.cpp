/*
 * Two ways of pickling extension classes. refuse_pickling gives a class __reduce__ and
 * __setstate__ methods that raise TypeError with the class's message. Otherwise a pickle_spec
 * drives the work: pickle_reduce returns (unpickle function, (class, checksum, state)), or, when
 * there is an instance dict or by_setstate asks for it, (function, (class, checksum, None),
 * state), so that pickle hands the state to __setstate__. pickle_unpickle checks the checksum,
 * makes the object with the type's __new__ and applies the state as pickle_setstate does.
 * add_unpickle_function sets the spec's type and function, which those two read.
 */
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/barrier.hpp"
#include "vorn/runtime/params.hpp"

namespace vorn {

namespace {

// Bound to the class's message and installed as an instance method: called
// with the instance (and, for __setstate__, the state).
PyObject* refuse(PyObject* message, PyObject*) {
    // The bound message string becomes the exception's value, whatever the arguments were.
    PyErr_SetObject(PyExc_TypeError, message);
    return nullptr;
}

// Bound to the message, so the instance comes first among the arguments;
// whatever else is given, the refusal is the answer.
PyMethodDef refuse_defs[] = {
    {"__reduce__", refuse, METH_VARARGS, "__reduce__($self, obj, /, *args)\n--\n\n"},
    {"__setstate__", refuse, METH_VARARGS, "__setstate__($self, obj, /, *args)\n--\n\n"},
};

}  // namespace

int refuse_pickling(PyTypeObject* type, const char* message) {
    ref text = ref::steal(PyUnicode_FromString(message));
    if (!text) return -1;
    for (PyMethodDef& def : refuse_defs) {
        ref fn = ref::steal(PyCFunction_NewEx(&def, text.get(), nullptr));
        if (!fn) return -1;
        // As an instance method, looking it up on an instance passes that instance in as the first
        // vararg.
        ref method = ref::steal(PyInstanceMethod_New(fn.get()));
        // Writing tp_dict directly also works for static types, which refuse setting attributes on
        // the class.
        if (!method || PyDict_SetItemString(type->tp_dict, def.ml_name, method.get()) < 0)
            return -1;
    }
    // The type's method cache may still hold the old lookups, so it must be told the dict changed.
    PyType_Modified(type);
    return 0;
}

PyObject* state_item(PyObject* state, Py_ssize_t i) {
    // The item is borrowed. An index past the end raises the same IndexError as tuple indexing.
    if (i < PyTuple_GET_SIZE(state)) return PyTuple_GET_ITEM(state, i);
    PyErr_SetString(PyExc_IndexError, "tuple index out of range");
    return nullptr;
}

namespace {
void raise_count_mismatch(Py_ssize_t expected, Py_ssize_t got) {
    // A count above the expected one comes only from a length. Iteration stops at the first extra
    // item and reports n + 1, so the message leaves out the real count.
    if (got > expected)
        PyErr_Format(PyExc_IndexError,
                     "too many values found during array assignment, expected %zd", expected);
    else
        PyErr_Format(PyExc_IndexError,
                     "not enough values found during array assignment, expected %zd, got %zd",
                     expected, got);
}
}  // namespace

// Item i is converted into scratch at i * itemsize. On failure, scratch keeps whatever was
// converted before it.
bool assign_array_items(PyObject* src, Py_ssize_t n, void* scratch, size_t itemsize,
                        bool (*conv)(PyObject*, void*)) {
    // A length that says otherwise fails at once; an object without a usable
    // length is iterated.
    Py_ssize_t len = PyObject_Length(src);
    // A missing __len__ (TypeError) or a length too large (OverflowError) falls back to iterating;
    // any other error is passed on.
    if (len < 0) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_OverflowError))
            return false;
        PyErr_Clear();
    } else if (len != n) {
        raise_count_mismatch(n, len);
        return false;
    }
    ref it = ref::steal(PyObject_GetIter(src));
    if (!it) return false;
    auto* out = static_cast<char*>(scratch);
    Py_ssize_t i = 0;
    for (;;) {
        ref item = ref::steal(PyIter_Next(it.get()));
        if (!item) {
            if (PyErr_Occurred()) return false;
            break;
        }
        // The extra item is caught before conversion: with n = 2, a third item gives "too many
        // values ..., expected 2".
        if (i == n) {
            raise_count_mismatch(n, n + 1);
            return false;
        }
        if (!conv(item.get(), out + i * itemsize)) return false;
        ++i;
    }
    // With n = 3, a generator of two items gives "not enough values ..., expected 3, got 2".
    if (i != n) {
        raise_count_mismatch(n, i);
        return false;
    }
    return true;
}

namespace {

// Members first, then the instance dict when the state carries one.
bool apply_state(pickle_spec& spec, PyObject* self, PyObject* state) {
    if (state == Py_None) {
        // A class without members only asks the state for its length.
        PyErr_SetString(PyExc_TypeError, spec.count ? "'NoneType' object is not subscriptable"
                                                    : "object of type 'NoneType' has no len()");
        return false;
    }
    if (!spec.set_members(self, state)) return false;
    // An item past the members is the instance dict that pickle_reduce appended. With count 2, the
    // state (a, b, d) has size 3, so d is merged in.
    if (PyTuple_GET_SIZE(state) <= spec.count) return true;
    static interned dict_name{"__dict__"}, update{"update"};
    if (!dict_name.get() || !update.get()) return false;
    ref d = ref::steal(PyObject_GetAttr(self, dict_name.get()));
    // An instance without __dict__ drops the extra state and still succeeds.
    if (!d) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
        PyErr_Clear();
        return true;
    }
    ref r = ref::steal(
        PyObject_CallMethodOneArg(d.get(), update.get(), PyTuple_GET_ITEM(state, spec.count)));
    return bool(r);
}

bool check_tuple(PyObject* state) {
    // Only exact tuples pass, so a tuple subclass is refused; None goes on to the caller's own
    // handling.
    if (state == Py_None || PyTuple_CheckExact(state)) return true;
    PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "tuple", Py_TYPE(state)->tp_name);
    return false;
}

}  // namespace

PyObject* pickle_reduce(pickle_spec& spec, PyObject* self) {
    ref state = ref::steal(spec.get_state(self));
    if (!state) return nullptr;
    static interned dict_name{"__dict__"};
    if (!dict_name.get()) return nullptr;
    // An AttributeError means the instance has no dict; d stays null.
    ref d = ref::steal(PyObject_GetAttr(self, dict_name.get()));
    if (!d) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
        PyErr_Clear();
    }
    // The checksum travels with the class, so unpickling can refuse state laid out for another set
    // of members.
    ref checksum = ref::steal(PyLong_FromLong(spec.checksum));
    if (!checksum) return nullptr;
    PyObject* cls = reinterpret_cast<PyObject*>(Py_TYPE(self));
    if (!d || d.get() == Py_None) {
        // With by_setstate, the state is the third item of the result, so pickle calls
        // __setstate__; otherwise unpickle applies it itself.
        if (spec.by_setstate && spec.by_setstate(self))
            return Py_BuildValue("O(OOO)O", spec.fn, cls, checksum.get(), Py_None, state.get());
        return Py_BuildValue("O(OOO)", spec.fn, cls, checksum.get(), state.get());
    }
    // The dict is appended after the members: a state (1, 2) with dict {'x': 3} becomes (1, 2,
    // {'x': 3}).
    ref extended = ref::steal(PyTuple_New(PyTuple_GET_SIZE(state.get()) + 1));
    if (!extended) return nullptr;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(state.get()); ++i)
        PyTuple_SET_ITEM(extended.get(), i, Py_NewRef(PyTuple_GET_ITEM(state.get(), i)));
    // PyTuple_SET_ITEM steals the reference that release hands over.
    PyTuple_SET_ITEM(extended.get(), PyTuple_GET_SIZE(state.get()), d.release());
    return Py_BuildValue("O(OOO)O", spec.fn, cls, checksum.get(), Py_None, extended.get());
}

PyObject* pickle_setstate(pickle_spec& spec, PyObject* self, PyObject* state) {
    if (!check_tuple(state) || !apply_state(spec, self, state)) return nullptr;
    Py_RETURN_NONE;
}

PyObject* pickle_unpickle(pickle_spec& spec, signature& sig, PyObject* const* args,
                          Py_ssize_t nargs, PyObject* kwnames) {
    if (refused(spec.function)) return nullptr;
    PyObject* a[3];
    // The three values come in the order the parameters are named in add_unpickle_function: type,
    // checksum, state.
    if (!parse_args(sig, args, nargs, kwnames, a)) return nullptr;
    int32_t checksum;
    if (!to_int32(a[1], checksum)) return nullptr;
    // A mismatch raises pickle.PickleError naming both checksums and the spec's member text.
    if (checksum != spec.checksum) {
        ref error = import_from("pickle", "PickleError");
        if (!error) return nullptr;
        PyErr_Format(error.get(), "Incompatible checksums (%d vs 0x%x = (%s))", checksum,
                     static_cast<unsigned>(spec.checksum), spec.members);
        return nullptr;
    }
    static interned new_name{"__new__"};
    if (!new_name.get()) return nullptr;
    ref make = ref::steal(PyObject_GetAttr(reinterpret_cast<PyObject*>(spec.type), new_name.get()));
    if (!make) return nullptr;
    // The type's __new__ is called with the class that was pickled, which may be a subclass, and
    // no __init__ runs.
    ref obj = ref::steal(PyObject_CallOneArg(make.get(), a[0]));
    if (!obj) return nullptr;
    // With None as the state, the object stays as __new__ made it, and pickle passes the state to
    // __setstate__ afterwards.
    if (a[2] != Py_None && (!check_tuple(a[2]) || !apply_state(spec, obj.get(), a[2])))
        return nullptr;
    return obj.release();
}

int add_unpickle_function(PyObject* module, pickle_spec& spec, PyTypeObject* type,
                          PyMethodDef* def) {
    static constexpr param params[] = {{"__pyx_type", value_kind::object},
                                       {"__pyx_checksum", value_kind::object},
                                       {"__pyx_state", value_kind::object}};
    def->ml_name = spec.function;
    def->ml_doc = guarded(
        [&] { return kept_text_signature(spec.function, "$module", params, 3, call_form::keywords, nullptr); },
        static_cast<const char*>(nullptr));
    if (!def->ml_doc) return -1;
    // pickle_unpickle calls this type's __new__.
    spec.type = type;
    // Bound to the module, so pickle finds it by module and name.
    ref name = ref::steal(PyModule_GetNameObject(module));
    if (!name) return -1;
    // Binding the function to the module gives it the module as self and sets its module name.
    ref fn = ref::steal(PyCFunction_NewEx(def, module, name.get()));
    if (!fn) return -1;
    if (PyModule_AddObjectRef(module, spec.function, fn.get()) < 0) return -1;
    // Kept for the life of the process, whatever happens to the module attribute.
    spec.fn = fn.release();
    return 0;
}

}  // namespace vorn
