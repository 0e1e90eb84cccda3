// What the key lists share: a buffer of `size` native keys allocated at
// construction (to_ptr, slot 0) and the build step (slot 1) that makes one key
// object per element and appends it to the list's Python list.
#pragma once
#include <type_traits>
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

namespace keys {

template <class Self, class Table, PyObject* Self::*Tags, class Key, class KeyTable>
struct key_list : vorn::list_class<Self, Table, Tags> {
    using base = vorn::list_class<Self, Table, Tags>;
    static inline PyTypeObject* KeyType = nullptr;
    static inline KeyTable* key_table = nullptr;

    static PyObject* build(Self* self) {
        if (!self->buffer.check()) return nullptr;
        Py_ssize_t n = self->buffer.rows;
        for (Py_ssize_t i = 0; i < n; ++i) {
            // The exact key class, constructed as its own construction does
            // (it has no __init__), without a class call per element.
            vorn::ref obj = vorn::ref::steal(KeyType->tp_alloc(KeyType, 0));
            auto* key = reinterpret_cast<Key*>(obj.get());
            if (!obj || !construct_key(key, key_table)) return nullptr;
            vorn::ref r = vorn::ref::steal(key_table->set_key_and_verify(key, self->buffer.data[i], 0));
            if (!r) return nullptr;
            if (vorn::append_to_field(self->*Tags, obj.get()) < 0) return nullptr;
        }
        Py_RETURN_NONE;
    }

    static int ready(PyObject* m, const char* qualname, const char* key_module, const char* key_name, const char* tags_name,
                     const char* tags_doc, const char* doc) {
        // The base first, so the key class's module finds it ready.
        _AstroKey_table* base_table;
        if (!vorn::import_class("vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey),
                                base_table))
            return -1;
        if (!(KeyType = vorn::import_class(key_module, key_name, sizeof(Key), key_table))) return -1;
        base::table = {base::to_ptr::table_slot(), build};
        return base::define(m, qualname, tags_name, tags_doc, doc);
    }
};

}  // namespace keys
