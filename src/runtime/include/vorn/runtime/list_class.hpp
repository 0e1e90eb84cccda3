// Classes over native storage that a native call fills or reads in place
// through the table's address slot, and the lists built from it. One
// template serves every such class; `Shape` says where the elements live:
//
//   fixed_array<&Self::data>  an inline array: construction ignores its
//                             arguments, slot `data_ptr` gives &data[0], and
//                             the class shows the array as a typed view
//                             `data` (view.hpp)
//   rows<Cols>                `vorn::list_buffer<T> buffer` of `size` rows x
//                             Cols, allocated at construction `Name(size)`;
//                             slot `to_ptr` gives its first element, or null
//                             with "Memoryview is not initialized" reported as
//                             unraisable under the slot's qualified name
//   rows<Cols, Rows>          the same with a fixed row count: construction
//                             ignores its arguments
//
// A list adds `python_list<&Self::list, &Table::_build_list, Element>`: a
// Python list member (cleared to None by the collector; the buffer is freed
// only by dealloc, so an address from to_ptr stays valid as long as the
// list) and the build slot, which appends one `Element::make(row)` per row
// (the row's first element; an Element reads its `columns` leading
// elements). The build slot is named "_build_" + the list's property name.
// The table's description is the one its header declares (VORN_TABLE_SLOTS).
//
// Example (a list of sensor keys; its table is {to_ptr, _build_sen_keys}):
//
//   struct SenKeyList {
//       PyObject_HEAD
//       SenKeyList_table* __pyx_vtab;
//       vorn::list_buffer<int32_t> buffer;
//       PyObject* sen_keys;
//   };
//   using Key = keys::key_element<SenKey, SenKey_table>;
//   using Class = vorn::list_class<SenKeyList, SenKeyList_table, vorn::rows<>,
//       vorn::python_list<&SenKeyList::sen_keys, &SenKeyList_table::_build_sen_keys, Key>>;
//   exec:  if (Key::import() < 0) return -1;
//          return Class::define(m, {.name = VORN_CLASS_NAME(SenKeyList),
//                                   .doc = doc, .list_name = "sen_keys",
//                                   .list_doc = "A list of SenKey"});
//
// which is SenKeyList(size), with the table description its header declares:
// (("to_ptr", "raw", (), False), ("_build_sen_keys", "obj", (), False)).
#pragma once
#include <Python.h>
#include <cstdint>
#include <new>
#include <type_traits>
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/method.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/ref.hpp"
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/view.hpp"

namespace vorn {

template <auto Array> struct fixed_array {};
template <Py_ssize_t Cols = 1, int32_t Rows = -1> struct rows {};

struct no_list {};
template <auto List, auto Build, class Element> struct python_list {};

// What a module says about one of these classes.
struct list_spec {
    const char* name;                  // dotted module + class name
    const char* doc = nullptr;
    const char* list_name = nullptr;   // lists: the property of the Python list
    const char* list_doc = nullptr;
    const char* data_doc = nullptr;    // fixed arrays: the doc of the view `data`
    PyGetSetDef* getset = nullptr;     // fixed arrays: properties in place of the view
    PyMethodDef* methods = nullptr;
    const char* refuse_pickling = nontrivial_cinit;
};

namespace detail {
// Where the elements live: the address slot and its description.
template <class Self, class Shape> struct shape_of;
template <class Self, class E, size_t N, E (Self::*Array)[N]>
struct shape_of<Self, fixed_array<Array>> {
    static constexpr bool sized = false;
    static constexpr Py_ssize_t cols = 0;
    static constexpr int32_t fixed_rows = 0;
    static E* data_ptr(Self* self) { return self->*Array; }
    template <class Table> static void fill(Table& t) { t.data_ptr = data_ptr; }
    static int ready(PyTypeObject*) { return 0; }
    static PyGetSetDef data_view(const char* doc) { return view<Array>("data", doc); }
};
template <class Self, Py_ssize_t Cols, int32_t Rows> struct shape_of<Self, rows<Cols, Rows>> {
    using Elem = std::remove_pointer_t<decltype(Self::buffer.data)>;
    static constexpr bool sized = true;
    static constexpr Py_ssize_t cols = Cols;
    static constexpr int32_t fixed_rows = Rows;
    static Elem* to_ptr_body(Self* self) {
        return self->buffer.check() ? self->buffer.data : nullptr;
    }
    using to_ptr = plain_method<"to_ptr", unraisable_result<Elem*>, to_ptr_body, nullptr>;
    template <class Table> static void fill(Table& t) { t.to_ptr = to_ptr::table_slot(); }
    static int ready(PyTypeObject* type) { return to_ptr::ready(type); }
    static bool allocate(Self* self, int32_t size) { return self->buffer.allocate(size, Cols); }
};

// The Python list, when there is one.
template <class Listing> struct listing_of {
    static constexpr bool listed = false;
    static constexpr Py_ssize_t columns = 0;
};
template <class S, class T, PyObject* S::*List, PyObject* (*T::*Build)(S*), class Element>
struct listing_of<python_list<List, Build, Element>> {
    static constexpr bool listed = true;
    static constexpr auto list = List;
    static constexpr auto build = Build;
    static constexpr Py_ssize_t columns = Element::columns;
    using element = Element;
};
}  // namespace detail

template <class Self, class Table, class Shape, class Listing = no_list>
struct list_class {
    using shape = detail::shape_of<Self, Shape>;
    using listing = detail::listing_of<Listing>;
    static inline PyTypeObject Type;
    static inline Table table;
    static_assert(!listing::listed || (shape::sized && listing::columns <= shape::cols),
                  "an element reads no more columns than a row has");

    static Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

    // ---- construction

    static PyObject* make(PyTypeObject* t, int32_t size) {
        ref self = ref::steal(t->tp_alloc(t, 0));
        if (!self) return nullptr;
        Self* s = self_of(self.get());
        s->__pyx_vtab = &table;
        if constexpr (listing::listed) {
            if (!(s->*listing::list = PyList_New(0))) return nullptr;
        }
        if constexpr (shape::sized) {
            if (!shape::allocate(s, size)) return nullptr;
        }
        return self.release();
    }
    using sized_constructor = constructor<make, arg<int32_t, "size">>;
    static PyObject* new_ignoring_args(PyTypeObject* t, PyObject*, PyObject*) {
        return make(t, shape::fixed_rows);
    }
    static PyObject* call_ignoring_args(PyObject* t, PyObject* const*, size_t, PyObject*) {
        return make(reinterpret_cast<PyTypeObject*>(t), shape::fixed_rows);
    }

    // ---- the list and the lifecycle

    static PyObject* build(Self* self) {
        if (!self->buffer.check()) return nullptr;
        Py_ssize_t n = self->buffer.rows;
        for (Py_ssize_t i = 0; i < n; ++i) {
            ref e = ref::steal(listing::element::make(self->buffer.row(i)));
            if (!e || append_to_field(self->*listing::list, e.get()) < 0) return nullptr;
        }
        Py_RETURN_NONE;
    }
    static PyObject* get_list(PyObject* self, void*) {
        PyObject* o = self_of(self)->*listing::list;
        return Py_NewRef(o ? o : Py_None);
    }
    static const object_fields& list_fields() {
        static const object_member members[] = {member(listing::list)};
        static const object_fields fields{members};
        return fields;
    }
    static int traverse(PyObject* self, visitproc visit, void* arg) {
        return traverse_fields(list_fields(), self, visit, arg);
    }
    static int clear(PyObject* self) {
        clear_fields(list_fields(), self);
        return 0;
    }
    // The buffer goes with the object, never earlier (tp_clear keeps it).
    static void dealloc(PyObject* self) {
        if constexpr (listing::listed) {
            PyObject_GC_UnTrack(self);
            Py_TRASHCAN_BEGIN(self, dealloc)
            self_of(self)->buffer.release();
            release_fields(list_fields(), self);
            Py_TRASHCAN_END
        } else {
            self_of(self)->buffer.release();
            Py_TYPE(self)->tp_free(self);
        }
    }

    // ---- the class

    static int define(PyObject* m, const list_spec& spec) {
        static PyGetSetDef getset[2] = {};
        class_spec c{.name = spec.name,
                     .size = sizeof(Self),
                     .doc = spec.doc,
                     .new_ = new_ignoring_args,
                     .vectorcall = call_ignoring_args,
                     .methods = spec.methods,
                     .getset = spec.getset ? spec.getset : getset,
                     .table = &table,
                     .describe = table_slots<Table>::describe,
                     .refuse_pickling = spec.refuse_pickling,
                     .text_signature = any_arguments};
        shape::fill(table);
        if constexpr (shape::fixed_rows < 0) {
            c.new_ = sized_constructor::tp_new;
            c.vectorcall = sized_constructor::vectorcall;
            c.params = sized_constructor::params;
            c.nparams = sized_constructor::count;
            c.text_signature = nullptr;
        }
        if constexpr (shape::sized) c.dealloc = dealloc;
        if constexpr (!shape::sized) getset[0] = shape::data_view(spec.data_doc);
        if constexpr (listing::listed) {
            table.*listing::build = build;
            getset[0] = {spec.list_name, get_list, nullptr, spec.list_doc, nullptr};
            c.traverse = traverse;
            c.clear = clear;
        }
        if (define_class(m, Type, c) < 0) return -1;
        return shape::ready(&Type);
    }
};

}  // namespace vorn
