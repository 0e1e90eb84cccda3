// What the key classes share: a key field after the base's, construction
// that sets it to -1, and set_key_and_verify in slot 1. Each key module
// instantiates this once for its class.
#pragma once
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/runtime.hpp"

namespace keys {

inline constexpr char set_key_and_verify_doc[] =
    "Sets the key on the object and verifies it\n"
    "key > 0: Success | key = 0, Warning. key < 0: Error.\n"
    "A valid key marks the object loaded and records no error; any other key is recorded "
    "through add_error.";

// The base's add_error slot, as the key modules see it: described by its
// signature (its description lives with the base's own module).
using add_error_slot = VORN_FLAGGED_SLOT(_AstroKey_table, add_error);

// `More` describes the class's own slots after set_key_and_verify.
template <class Self, class Table, class... More>
struct key_class {
    using Key = decltype(Self::key);
    static inline PyTypeObject Type;
    static inline PyTypeObject* Base = nullptr;
    static inline Table table;

    static PyObject* set_key_and_verify(Self* self, Key key) {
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
    using verify = vorn::method<"set_key_and_verify", vorn::object_result, set_key_and_verify,
                                set_key_and_verify_doc, vorn::arg<Key, "key">>;
    using methods = vorn::method_list<verify>;

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
        vorn::ref self = vorn::ref::steal(t->tp_alloc(t, 0));
        if (!self || !construct_key(reinterpret_cast<Self*>(self.get()), &table)) return nullptr;
        return self.release();
    }

    // Import the base with its table, fill slots 0 and 1, make the class.
    // Slots after set_key_and_verify are the caller's to fill before this.
    static int ready(PyObject* m, const char* qualname, const char* doc, PyGetSetDef* getset) {
        _AstroKey_table* base_table;
        Base = vorn::import_class<_AstroKey>(base_table);
        if (!Base) return -1;
        table.add_error = base_table->add_error;
        table.set_key_and_verify = verify::table_slot();
        // The base's field is the only reference a key holds.
        if (vorn::define_class(m, Type,
                               {.name = qualname,
                                .size = sizeof(Self),
                                .doc = doc,
                                .base = Base,
                                .new_ = tp_new,
                                .dealloc = Base->tp_dealloc,
                                .traverse = Base->tp_traverse,
                                .clear = Base->tp_clear,
                                .methods = methods::defs(),
                                .getset = getset,
                                .table = &table,
                                .describe = vorn::describe_slots<add_error_slot, verify, More...>,
                                .refuse_pickling = vorn::nontrivial_cinit,
                                .text_signature = vorn::any_arguments}) < 0)
            return -1;
        return methods::ready(&Type);
    }
};

}  // namespace keys
