// The elements of the key lists: one key object per native key, of the exact
// key class, constructed as its own construction does (it has no __init__)
// without a class call per element, its key set through set_key_and_verify.
#pragma once
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/list_class.hpp"
#include "vorn/runtime/runtime.hpp"

namespace keys {

template <class Key, class KeyTable> struct key_element {
    static constexpr Py_ssize_t columns = 1;
    static inline PyTypeObject* type = nullptr;
    static inline KeyTable* table = nullptr;

    template <class T> static PyObject* make(const T* row) {
        vorn::ref obj = vorn::ref::steal(type->tp_alloc(type, 0));
        auto* key = reinterpret_cast<Key*>(obj.get());
        if (!obj || !construct_key(key, table)) return nullptr;
        vorn::ref r = vorn::ref::steal(table->set_key_and_verify(key, *row, 0));
        return r ? obj.release() : nullptr;
    }

    // The key class and its table, after the keys' base (so that the key
    // class's module finds the base ready); 0, or -1 with the error set.
    static int import() {
        return vorn::import_classes({{vorn::id_of<_AstroKey>},
                                     {vorn::id_of<Key>, true, &type,
                                      reinterpret_cast<void**>(&table)}})
                   ? 0
                   : -1;
    }
};

}  // namespace keys
