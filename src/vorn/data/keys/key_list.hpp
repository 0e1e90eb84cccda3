// What the key lists share: a buffer of `size` native keys allocated at
// construction (to_ptr, slot 0) and the build step (slot 1) that makes one key
// object per element and appends it to the list's Python list.
#pragma once
#include <type_traits>
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/runtime.hpp"

namespace keys {

template <class Self, class Table, PyObject* Self::*Tags, class Key, class KeyTable>
struct key_list {
    using Elem = std::remove_pointer_t<decltype(Self::buffer.data)>;
    static inline PyTypeObject Type;
    static inline Table table;
    static inline PyTypeObject* KeyType = nullptr;
    static inline KeyTable* key_table = nullptr;
    static inline vorn::signature sig{"__cinit__", 1, {"size"}};

    static Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

    // Without a buffer: "Memoryview is not initialized", reported as
    // unraisable under the slot's qualified name, and a null address.
    static Elem* to_ptr(Self* self) { return self->buffer.check() ? self->buffer.data : nullptr; }
    using to_ptr_slot = vorn::plain_method<"to_ptr", vorn::unraisable_result<Elem*>, to_ptr, nullptr>;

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

    static PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
        PyObject* a[1];
        if (!vorn::parse_args(sig, args, kwds, a)) return nullptr;
        int32_t size;
        if (!vorn::unpack(sig, a, size)) return nullptr;
        vorn::ref self = vorn::ref::steal(t->tp_alloc(t, 0));
        if (!self) return nullptr;
        Self* s = self_of(self.get());
        s->__pyx_vtab = &table;
        if (!(s->*Tags = PyList_New(0))) return nullptr;
        if (!s->buffer.allocate(size)) return nullptr;
        return self.release();
    }

    // The buffer stays: only dealloc frees it, so a pointer from to_ptr
    // outlives anything the collector does.
    static inline const vorn::object_member members[] = {vorn::member(Tags)};
    static inline const vorn::object_fields fields{members};
    using life = vorn::lifecycle<fields>;

    static void dealloc(PyObject* self) {
        self_of(self)->buffer.release();
        life::dealloc(self);
    }

    static int ready(PyObject* m, const char* qualname, const char* key_module, const char* key_name, const char* tags_name,
                     const char* tags_doc, const char* doc) {
        // The base first, so the key class's module finds it ready.
        _AstroKey_table* base_table;
        if (!vorn::import_class("vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey),
                                base_table))
            return -1;
        if (!(KeyType = vorn::import_class(key_module, key_name, sizeof(Key), key_table))) return -1;
        table = {to_ptr_slot::table_slot(), build};
        static PyGetSetDef getset[] = {
            {tags_name, get_tags, nullptr, tags_doc, nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        if (vorn::define_class(m, Type,
                               {.name = qualname,
                                .size = sizeof(Self),
                                .doc = doc,
                                .new_ = tp_new,
                                .dealloc = dealloc,
                                .traverse = life::traverse,
                                .clear = life::clear,
                                .getset = getset,
                                .table = &table,
                                .refuse_pickling = vorn::nontrivial_cinit}) < 0)
            return -1;
        return to_ptr_slot::ready(&Type);
    }

    static PyObject* get_tags(PyObject* self, void*) {
        PyObject* o = self_of(self)->*Tags;
        return Py_NewRef(o ? o : Py_None);
    }
};

}  // namespace keys
