/*
 * Lets a class publish its native method table and lets other modules import that class and check
 * the table against the one they were built with. The publishing side stores the table pointer in
 * an unnamed capsule under __pyx_vtable__ in the type's dict, and puts a describing function in
 * the capsule's context. The importing side imports the module, fetches the class, checks its
 * instance size, and can then fetch the table and compare its description slot by slot with the
 * expected one. Each slot is described as a 4-tuple (name, result, parameter kinds, flag). Before
 * comparing, every class among the parameter kinds is reduced to "obj".
 */
#include "vorn/runtime/table.hpp"
#include <utility>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {
// Both users check for a null key before using it.
interned vtable_name{"__pyx_vtable__"};
}  // namespace

// The describer is required here because importers compare slots through it; check_table treats a
// capsule without one as describing no slots.
int publish_table(PyTypeObject* type, void* table, describe_table describe) {
    if (!describe) {
        PyErr_Format(PyExc_SystemError, "%s: a method table without the description of its slots",
                     type->tp_name);
        return -1;
    }
    PyObject* key = vtable_name.get();
    // A null key leaves cap empty, so the next test returns -1.
    ref cap = key ? ref::steal(PyCapsule_New(table, nullptr, nullptr)) : ref{};
    if (!cap || PyCapsule_SetContext(cap.get(), reinterpret_cast<void*>(describe)) < 0)
        return -1;
    if (PyDict_SetItem(type->tp_dict, key, cap.get()) < 0) return -1;
    // The dict was changed directly, so the type's attribute cache must be invalidated.
    PyType_Modified(type);
    return 0;
}

namespace {
// `error` "<module>.<name> does not have the method table this module was
// built against: <detail>" (`detail` a str, or null with an error set).
void not_the_table(PyObject* error, const char* module, const char* dot, const char* name,
                   ref detail) {
    // A null detail means building it failed, and that error is left set in place of this one.
    if (detail)
        PyErr_Format(error,
                     "%.200s%s%.200s does not have the method table this module was built "
                     "against: %U",
                     module, dot, name, detail.get());
}

// The table `type` publishes in its own dict and, in `cap`, its capsule;
// null with an error naming the class (`module`.`name`, or its own name)
// when it publishes none (KeyError: a subclass, or a class whose table was
// deleted) or something else under that name (ValueError).
void* table_of(PyTypeObject* type, const char* module, const char* name, ref& cap) {
    PyObject* key = vtable_name.get();
    if (!key) return nullptr;
    const char* dot = module ? "." : "";
    // With no module given, the message names the class by its tp_name alone, with an empty dot
    // and name.
    if (!module) module = type->tp_name, name = "";
    // Built-in types of 3.12 on keep their dict elsewhere; none has a table.
    cap = type->tp_dict ? ref::borrow(PyDict_GetItemWithError(type->tp_dict, key)) : ref{};
    if (!cap) {
        // A null result with no error means the key is absent, which is a KeyError. A lookup error
        // is passed on as it is.
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_KeyError,
                         "%.200s%s%.200s has no method table of its own (no __pyx_vtable__ in "
                         "its class dict)",
                         module, dot, name);
        return nullptr;
    }
    // Only a capsule with no name counts as a table. A named capsule, or any other object, is
    // reported as a ValueError with that detail.
    if (PyCapsule_IsValid(cap.get(), nullptr)) return PyCapsule_GetPointer(cap.get(), nullptr);
    const char* other = PyCapsule_CheckExact(cap.get()) ? PyCapsule_GetName(cap.get()) : nullptr;
    ref detail = ref::steal(
        other ? PyUnicode_FromFormat("its __pyx_vtable__ is a capsule named %.200s", other)
              : PyUnicode_FromFormat("its __pyx_vtable__ is not a capsule but an object of type %.200s",
                                     Py_TYPE(cap.get())->tp_name));
    not_the_table(PyExc_ValueError, module, dot, name, std::move(detail));
    return nullptr;
}
}  // namespace

void* fetch_table(PyTypeObject* type) {
    ref cap;
    return table_of(type, nullptr, nullptr, cap);
}

namespace {

// A slot description with every class among its parameters read as "obj":
// what a caller of the slot relies on is the native form, not the class a
// method's description names.
ref native_form(PyObject* entry) {
    PyObject* params;
    // An entry not shaped as (name, result, parameter tuple, flag) is compared as it stands.
    if (!PyTuple_Check(entry) || PyTuple_GET_SIZE(entry) != 4 ||
        !PyTuple_Check(params = PyTuple_GET_ITEM(entry, 2)))
        return ref::borrow(entry);
    Py_ssize_t n = PyTuple_GET_SIZE(params);
    ref kinds = ref::steal(PyTuple_New(n));
    if (!kinds) return {};
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* k = PyTuple_GET_ITEM(params, i);
        // For example, parameters (SomeClass, "int") become ("obj", "int"), so classes with the
        // same native layout compare equal.
        PyObject* kind = PyType_Check(k) ? PyUnicode_FromString("obj") : Py_NewRef(k);
        if (!kind) return {};
        PyTuple_SET_ITEM(kinds.get(), i, kind);
    }
    return ref::steal(Py_BuildValue("(OOOO)", PyTuple_GET_ITEM(entry, 0),
                                    PyTuple_GET_ITEM(entry, 1), kinds.get(),
                                    PyTuple_GET_ITEM(entry, 3)));
}

// The table published in `cap` and its description, against the one `id`
// declares: TypeError at the first slot that differs.
bool check_table(PyObject* cap, const class_id& id) {
    // A class id that declares no description is not checked at all.
    if (!id.slots) return true;
    auto describe = reinterpret_cast<describe_table>(PyCapsule_GetContext(cap));
    // A null context is either an error or no describer at all; PyErr_Occurred tells the two
    // apart.
    if (!describe && PyErr_Occurred()) return false;
    ref published = describe ? ref::steal(describe()) : ref::steal(PyTuple_New(0));
    ref expected = ref::steal(id.slots());
    if (!published || !expected) return false;
    if (!PyTuple_Check(published.get()) || !PyTuple_Check(expected.get())) {
        PyErr_Format(PyExc_SystemError, "%s.%s: a method table described by no tuple", id.module,
                     id.name);
        return false;
    }
    Py_ssize_t n = PyTuple_GET_SIZE(published.get()), m = PyTuple_GET_SIZE(expected.get());
    // The loop runs to the longer length, and a missing entry compares as None. With 3 published
    // slots and 4 expected, slot 3 is reported as None against the expected entry.
    for (Py_ssize_t i = 0; i < (n > m ? n : m); ++i) {
        ref have = i < n ? native_form(PyTuple_GET_ITEM(published.get(), i)) : ref::borrow(Py_None);
        ref want = i < m ? native_form(PyTuple_GET_ITEM(expected.get(), i)) : ref::borrow(Py_None);
        if (!have || !want) return false;
        int same = PyObject_RichCompareBool(have.get(), want.get(), Py_EQ);
        if (same < 0) return false;
        if (!same) {
            not_the_table(PyExc_TypeError, id.module, ".", id.name,
                          ref::steal(PyUnicode_FromFormat("slot %zd is %R, expected %R", i,
                                                          have.get(), want.get())));
            return false;
        }
    }
    return true;
}

}  // namespace

PyTypeObject* import_class(const class_id& id, void** table) {
    const char* module = id.module;
    const char* name = id.name;
    size_t size = id.size;
    ref m = ref::steal(PyImport_ImportModule(module));
    if (!m) return nullptr;
    ref cls = ref::steal(PyObject_GetAttrString(m.get(), name));
    if (!cls) return nullptr;
    if (!PyType_Check(cls.get())) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", module, name);
        return nullptr;
    }
    auto* type = reinterpret_cast<PyTypeObject*>(cls.get());
    auto actual = static_cast<size_t>(type->tp_basicsize);
    // A smaller instance than expected is refused. A larger one only warns, and fails if that
    // warning is turned into an error.
    if (actual < size) {
        PyErr_Format(PyExc_ValueError,
                     "%.200s.%.200s size changed, may indicate binary incompatibility. "
                     "Expected %zd from C header, got %zd from PyObject",
                     module, name, size, actual);
        return nullptr;
    }
    if (actual > size &&
        PyErr_WarnFormat(PyExc_RuntimeWarning, 0,
                         "%.200s.%.200s size changed, may indicate binary incompatibility. "
                         "Expected %zd from C header, got %zd from PyObject",
                         module, name, size, actual) < 0)
        return nullptr;
    if (table) {
        ref cap;
        // table_of fills cap, and check_table reads the describer from it.
        if (!(*table = table_of(type, module, name, cap)) || !check_table(cap.get(), id))
            return nullptr;
    }
    // Imported classes are kept for the life of the process: slots and type
    // tests of the importing module use them without holding a reference.
    return reinterpret_cast<PyTypeObject*>(cls.release());
}

// Returns the last class imported, or null at the first failure; the keep pointers of earlier
// entries stay written. The table is fetched only when both the entry and its id ask for one, and
// keep_table receives null otherwise.
PyTypeObject* import_classes(std::span<const class_import> classes) {
    PyTypeObject* last = nullptr;
    for (const class_import& c : classes) {
        void* table;
        bool fetch = c.table && c.id.table;
        if (!(last = import_class(c.id, fetch ? &table : nullptr))) return nullptr;
        if (c.keep) *c.keep = last;
        if (c.keep_table) *c.keep_table = fetch ? table : nullptr;
    }
    return last;
}

// Steals entry and reverses native_form. Each "obj" parameter, in order, takes the next class, and
// a null class keeps "obj" but still uses up its position. For example, ("obj", "int", "obj") with
// {A, null} gives (A, "int", "obj").
PyObject* with_param_classes(PyObject* entry, PyTypeObject* const* classes, int n) {
    ref e = ref::steal(entry);
    if (!e) return nullptr;
    PyObject* params = PyTuple_GET_ITEM(e.get(), 2);
    ref typed = ref::steal(PyTuple_New(PyTuple_GET_SIZE(params)));
    if (!typed) return nullptr;
    int k = 0;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(params); ++i) {
        PyObject* kind = PyTuple_GET_ITEM(params, i);
        bool object = PyUnicode_Check(kind) && PyUnicode_CompareWithASCIIString(kind, "obj") == 0;
        PyObject* given = object && k < n && classes[k] ? reinterpret_cast<PyObject*>(classes[k])
                                                        : kind;
        k += object;
        PyTuple_SET_ITEM(typed.get(), i, Py_NewRef(given));
    }
    return PyTuple_Pack(4, PyTuple_GET_ITEM(e.get(), 0), PyTuple_GET_ITEM(e.get(), 1), typed.get(),
                        PyTuple_GET_ITEM(e.get(), 3));
}

// Sets a SystemError and returns null, so a describer can return the result directly.
PyObject* misplaced_slot(const char* name) {
    PyErr_Format(PyExc_SystemError, "slot %s is declared out of its table's order", name);
    return nullptr;
}

namespace {
// A null params means building the parameter tuple failed, and its error is already set.
PyObject* slot_entry(const char* name, const char* result, ref params, bool flagged) {
    if (!params) return nullptr;
    return Py_BuildValue("(ssOO)", name, result, params.get(), flagged ? Py_True : Py_False);
}
}  // namespace

// An object parameter whose type function is given appears as that class; every other parameter
// appears as its kind name. If PyTuple_New failed, the loop does not run and slot_entry returns
// null.
PyObject* describe_slot(const char* name, const char* result, const param* ps, int n,
                        bool flagged) {
    ref params = ref::steal(PyTuple_New(n));
    for (int i = 0; params && i < n; ++i) {
        PyTypeObject* t = ps[i].kind == value_kind::object && ps[i].type ? ps[i].type() : nullptr;
        PyObject* kind = t ? Py_NewRef(reinterpret_cast<PyObject*>(t))
                           : PyUnicode_FromString(kind_name(ps[i].kind));
        if (!kind) return nullptr;
        PyTuple_SET_ITEM(params.get(), i, kind);
    }
    return slot_entry(name, result, std::move(params), flagged);
}

// Like describe_slot, but the kind names are given as strings, so no class ever appears among the
// parameters.
PyObject* describe_native_slot(const char* name, const char* result, const char* const* kinds,
                               int n, bool flagged) {
    ref params = ref::steal(PyTuple_New(n));
    for (int i = 0; params && i < n; ++i) {
        PyObject* kind = PyUnicode_FromString(kinds[i]);
        if (!kind) return nullptr;
        PyTuple_SET_ITEM(params.get(), i, kind);
    }
    return slot_entry(name, result, std::move(params), flagged);
}

}  // namespace vorn
