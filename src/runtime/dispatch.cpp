#include "vorn/runtime/dispatch.hpp"
#include <cstdint>
#include <cstring>
#include <string>
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {

// What the type-level lookup of a flagged method found, per type and method:
// whether the instance's attribute lookup is the generic one and the name on
// the type's MRO is the class's own built-in method. The interpreter gives a
// type a new version tag (or none) whenever the type or one of its bases
// changes, so an entry holds for as long as the type keeps its tag.
struct verdict {
    PyTypeObject* type;
    unsigned int tag;
    PyObject* own;
    bool own_method;
};

// Direct-mapped: a clash only costs a fresh type-level lookup.
constexpr size_t verdict_slots = 256;
verdict verdicts[verdict_slots];

unsigned int valid_tag(PyTypeObject* t) {
#if PY_VERSION_HEX < 0x030D0000
    // Before 3.13 a stale tag may stay in place with this flag cleared.
    if (!(t->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG)) return 0;
#endif
    return t->tp_version_tag;
}

verdict& slot_of(unsigned int tag, PyObject* own) {
    auto key = static_cast<uintptr_t>(tag) * 0x9E3779B1u ^ reinterpret_cast<uintptr_t>(own) >> 4;
    return verdicts[key % verdict_slots];
}

// A type's own namespace (new reference; null without an error set when it
// has none). The interpreter's static types keep theirs elsewhere from 3.12.
ref type_dict(PyTypeObject* t) {
#if PY_VERSION_HEX >= 0x030C0000
    return ref::steal(PyType_GetDict(t));
#else
    return ref::borrow(t->tp_dict);
#endif
}

// The type-level part, as the generic attribute lookup sees it: the first
// class on the MRO whose namespace has the name. 1: that is `own`; 0:
// something else, or nothing; -1: error.
int own_on_type(PyTypeObject* t, PyObject* name, PyObject* own) {
    if (t->tp_getattro != PyObject_GenericGetAttr) return 0;
    ref mro = ref::borrow(t->tp_mro);
    if (!mro || !PyTuple_Check(mro.get())) return 0;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro.get()); ++i) {
        PyObject* base = PyTuple_GET_ITEM(mro.get(), i);
        if (!PyType_Check(base)) continue;
        ref dict = type_dict(reinterpret_cast<PyTypeObject*>(base));
        if (!dict) continue;
        PyObject* found = PyDict_GetItemWithError(dict.get(), name);
        if (found) return found == own;
        if (PyErr_Occurred()) return -1;
    }
    return 0;
}

// The instance's own attributes, for a type whose MRO gives the own method
// (new reference in `*dict`, null when the instance cannot have any). From
// 3.11 the interpreter keeps a Python subclass instance's attributes without
// a dict, and the public API reaches them only by making one: the lookup
// makes it (see bench/dispatch.py for what that does to the instance).
int instance_dict(PyObject* self, ref* dict) {
    PyTypeObject* t = Py_TYPE(self);
#ifdef Py_TPFLAGS_MANAGED_DICT
    if (t->tp_flags & Py_TPFLAGS_MANAGED_DICT) {
        *dict = ref::steal(PyObject_GenericGetDict(self, nullptr));
        return *dict ? 0 : -1;
    }
#endif
    if (t->tp_dictoffset > 0) {
        *dict = ref::borrow(*reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) +
                                                          t->tp_dictoffset));
    } else if (t->tp_dictoffset < 0) {
        // Variable-sized instances: the interpreter knows where the dict is.
        *dict = ref::steal(PyObject_GenericGetDict(self, nullptr));
        if (!*dict) return -1;
    }
    return 0;
}

// What attribute lookup on the instance gives, bound as it binds.
int lookup_generic(PyObject* self, PyObject* name, PyCFunction fn, PyObject** out) {
    PyObject* found = PyObject_GetAttr(self, name);
    if (!found) return -1;
    if (PyCFunction_Check(found) && PyCFunction_GET_FUNCTION(found) == fn &&
        PyCFunction_GET_SELF(found) == self) {
        Py_DECREF(found);
        return 0;
    }
    *out = found;
    return 1;
}

}  // namespace

int lookup_override(PyObject* self, PyObject* name, PyObject* own, PyCFunction fn,
                    PyObject** out) {
    PyTypeObject* t = Py_TYPE(self);
    unsigned int tag = valid_tag(t);
    verdict& v = slot_of(tag, own);
    if (!tag || v.type != t || v.tag != tag || v.own != own) {
        int on_type = own_on_type(t, name, own);
        if (on_type < 0) return -1;
        // Kept only when nothing changed the type during the lookup. A type
        // without a tag gets one from the interpreter's next lookup on it,
        // such as the generic one below.
        bool kept = tag && valid_tag(t) == tag;
        if (kept) v = {t, tag, own, on_type == 1};
        if (!on_type || !kept) return lookup_generic(self, name, fn, out);
    } else if (!v.own_method) {
        return lookup_generic(self, name, fn, out);
    }
    // The own method, unless the instance's attributes shadow it.
    ref dict;
    if (instance_dict(self, &dict) < 0) return -1;
    if (!dict || !PyDict_Check(dict.get()) || PyDict_GET_SIZE(dict.get()) == 0) return 0;
    PyObject* found = PyDict_GetItemWithError(dict.get(), name);
    if (!found) return PyErr_Occurred() ? -1 : 0;
    *out = Py_NewRef(found);
    return 1;
}

std::string source_file(PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    std::string path(type->tp_name, dot ? dot - type->tp_name : 0);
    for (char& c : path)
        if (c == '.') c = '/';
    return path + ".cpp";
}

}  // namespace vorn
