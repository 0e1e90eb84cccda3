// Object fields declared once. A class lists the members that hold Python
// objects; the runtime makes its tp_traverse, tp_clear and tp_dealloc from
// that list. A subclass's list names its base's list, so the subclass's slots
// visit, clear and release the base's members too.
//
//   struct AstroError { PyObject_HEAD PyObject* error_value; PyObject* trace; };
//   const vorn::object_member error_members[] = {
//       vorn::member(&AstroError::error_value), vorn::member(&AstroError::trace)};
//   const vorn::object_fields error_fields{error_members};
//   using life = vorn::lifecycle<error_fields>;
//   ... .dealloc = life::dealloc, .traverse = life::traverse, .clear = life::clear
//
// Deallocation runs under the interpreter's trashcan, so releasing a long
// chain of objects that hold each other (errors holding their predecessor,
// records holding records) does not grow the C stack.
#pragma once
#include <Python.h>
#include <bit>
#include <cstddef>
#include <span>

namespace vorn {

// Byte offset of a data member (its representation in the Itanium C++ ABI).
template <class C, class T>
Py_ssize_t offset_of(T C::*m) {
    static_assert(sizeof(m) == sizeof(std::ptrdiff_t));
    return static_cast<Py_ssize_t>(std::bit_cast<std::ptrdiff_t>(m));
}

struct object_member {
    Py_ssize_t offset;
    bool to_none = true;   // tp_clear stores None (else null)
    bool visit = true;     // false: can hold no cycle (text), not traversed

};

template <class C>
object_member member(PyObject* C::*m) { return {offset_of(m)}; }

struct object_fields {
    std::span<const object_member> members;
    const object_fields* base = nullptr;   // the base class's list, when it has one
};

// The generic slots; `lifecycle` binds them to one list.
int traverse_fields(const object_fields& f, PyObject* self, visitproc visit, void* arg);
void clear_fields(const object_fields& f, PyObject* self);
// Release every member (to null) and free the object; the caller runs it
// under the trashcan.
void release_fields(const object_fields& f, PyObject* self);
// Whether any member of the chain is traversed (the class then takes part in
// cyclic garbage collection).
bool has_traversed(const object_fields& f);

template <const object_fields& F>
struct lifecycle {
    static int traverse(PyObject* self, visitproc visit, void* arg) {
        return traverse_fields(F, self, visit, arg);
    }
    static int clear(PyObject* self) {
        clear_fields(F, self);
        return 0;
    }
    static void dealloc(PyObject* self) {
        if (!PyType_IS_GC(Py_TYPE(self))) {
            release_fields(F, self);
            return;
        }
        PyObject_GC_UnTrack(self);
        Py_TRASHCAN_BEGIN(self, dealloc)
        release_fields(F, self);
        Py_TRASHCAN_END
    }
};

}  // namespace vorn
