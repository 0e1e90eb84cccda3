// What the key classes share: a key field after the base's, construction
// that sets it to -1, and set_key_and_verify in slot 1. Each key module
// instantiates this once for its class.
#pragma once
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/runtime.hpp"

namespace keys {

inline constexpr const char* set_key_and_verify_doc =
    "Sets the key on the object and verifies it\n"
    "key > 0: Success | key = 0, Warning. key < 0: Error.\n"
    "A valid key marks the object loaded and records no error; any other key is recorded "
    "through add_error.";

template <class Self, class Table>
struct key_class {
    using Key = decltype(Self::key);
    static inline PyTypeObject Type;
    static inline PyTypeObject* Base = nullptr;
    static inline Table table;
    static inline PyObject* name = nullptr;  // "set_key_and_verify"

    static PyObject* py_set_key_and_verify(PyObject* self, PyObject* arg) {
        Key key;
        if (!vorn::to(arg, key)) return nullptr;
        return set_key_and_verify(reinterpret_cast<Self*>(self), key, 1);
    }

    static PyObject* set_key_and_verify(Self* self, Key key, int skip) {
        PyObject* r;
        if (vorn::dispatch_override(reinterpret_cast<PyObject*>(self), skip, name,
                                    py_set_key_and_verify, r, key))
            return r;
        self->key = key;
        _AstroKey* base = &self->__pyx_base;
        if (key > 0) {
            base->is_loaded = 1;
            Py_RETURN_NONE;
        }
        vorn::ref value = vorn::ref::steal(vorn::from(key));
        if (!value) return nullptr;
        return base->__pyx_vtab->add_error(base, value.get(), 0);
    }

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
        vorn::ref self = vorn::ref::steal(t->tp_alloc(t, 0));
        if (!self || !construct_key(reinterpret_cast<Self*>(self.get()), &table)) return nullptr;
        return self.release();
    }

    // Import the base with its table, fill slot 0 from it, make the class.
    // Slots after set_key_and_verify are the caller's to fill before this.
    static int ready(PyObject* m, const char* qualname, const char* doc, PyMethodDef* methods,
                     PyGetSetDef* getset) {
        if (!name && !(name = vorn::intern("set_key_and_verify"))) return -1;
        _AstroKey_table* base_table;
        Base = vorn::import_class("vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey),
                                  base_table);
        if (!Base) return -1;
        table.add_error = base_table->add_error;
        table.set_key_and_verify = set_key_and_verify;
        // The base's field is the only reference a key holds.
        return vorn::define_class(m, Type,
                                  {.name = qualname,
                                   .size = sizeof(Self),
                                   .doc = doc,
                                   .base = Base,
                                   .new_ = tp_new,
                                   .dealloc = Base->tp_dealloc,
                                   .traverse = Base->tp_traverse,
                                   .clear = Base->tp_clear,
                                   .methods = methods,
                                   .getset = getset,
                                   .table = &table,
                                   .refuse_pickling = vorn::nontrivial_cinit});
    }
};

}  // namespace keys

#define KEYS_SET_KEY_AND_VERIFY_METHOD(CLASS)                                    \
    {"set_key_and_verify", CLASS::py_set_key_and_verify, METH_O,                 \
     keys::set_key_and_verify_doc}
