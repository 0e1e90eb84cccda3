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

// Whether an instance with an interpreter-kept dict may hold attributes,
// read without making the dict. 3.13 visits the attributes alone. Before, the
// subclass's traversal visits what the instance holds of its own (attributes,
// a dict, __slots__ values), the class itself once, then what the built-in
// base holds: nothing of its own when it visits exactly what the base does,
// and the class once more.
bool may_hold_attributes(PyObject* self) {
#if PY_VERSION_HEX >= 0x030D0000
    return PyObject_VisitManagedDict(self, [](PyObject*, void*) { return 1; }, nullptr) != 0;
#else
    PyTypeObject* t = Py_TYPE(self);
    traverseproc sub = t->tp_traverse;
    PyTypeObject* base = t->tp_base;
    while (base && base->tp_traverse == sub) base = base->tp_base;
    if (!sub || !base) return true;
    struct tally {
        PyObject* type;
        Py_ssize_t type_visits = 0, others = 0;
    } all{reinterpret_cast<PyObject*>(t)}, built_in{all.type};
    visitproc count = [](PyObject* o, void* arg) {
        auto* c = static_cast<tally*>(arg);
        ++(o == c->type ? c->type_visits : c->others);
        return 0;
    };
    sub(self, count, &all);
    if (base->tp_traverse) base->tp_traverse(self, count, &built_in);
    return all.others != built_in.others || all.type_visits != built_in.type_visits + 1;
#endif
}

// Open keep_attribute_storage scopes (under the GIL).
int keeping_storage = 0;

// The instance's own attributes, for a type whose MRO gives the own method
// (new reference in `*dict`, null when the instance cannot have any). From
// 3.11 the interpreter keeps a Python subclass instance's attributes without
// a dict, the public API reaches them only by making one, and the interpreter
// calls methods of an instance with a dict more slowly. An instance holding
// nothing is left as it is where probing is cheap (3.13) or asked for; on 3.11
// and 3.12 the probe costs a slot call more than the dict does.
int instance_dict(PyObject* self, ref* dict) {
    PyTypeObject* t = Py_TYPE(self);
#ifdef Py_TPFLAGS_MANAGED_DICT
    if (t->tp_flags & Py_TPFLAGS_MANAGED_DICT) {
        if ((PY_VERSION_HEX >= 0x030D0000 || keeping_storage) && !may_hold_attributes(self))
            return 0;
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

keep_attribute_storage::keep_attribute_storage() { ++keeping_storage; }
keep_attribute_storage::~keep_attribute_storage() noexcept(false) {
    // Unwound at exit: left raised, which costs only speed.
    if (holds_interpreter()) --keeping_storage;
}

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
