/*
 * Walks an object's member lists, its own and then each `base` in turn, for the garbage collector
 * and deallocation. Members are raw object pointers at byte offsets in the instance. Only members
 * marked `visit` are traversed or cleared; every member is released before the object is freed.
 */
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/ref.hpp"

namespace vorn {

namespace {
// The offset counts bytes from the object's start, and the slot comes back by reference so callers
// can replace it.
PyObject*& slot_at(PyObject* self, Py_ssize_t offset) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset);
}
}  // namespace

int traverse_fields(const object_fields& f, PyObject* self, visitproc visit, void* arg) {
    for (const object_fields* l = &f; l; l = l->base)
        for (const object_member& m : l->members)
            if (m.visit) Py_VISIT(slot_at(self, m.offset));
    return 0;
}

void clear_fields(const object_fields& f, PyObject* self) {
    for (const object_fields* l = &f; l; l = l->base) {
        for (const object_member& m : l->members) {
            if (!m.visit) continue;   // text holds no cycle: kept until dealloc
            replace_field(slot_at(self, m.offset), m.to_none ? Py_NewRef(Py_None) : nullptr);
        }
    }
}

void release_fields(const object_fields& f, PyObject* self) {
    // Py_CLEAR, so a member listed twice (base and subclass) is released once.
    for (const object_fields* l = &f; l; l = l->base)
        for (const object_member& m : l->members) Py_CLEAR(slot_at(self, m.offset));
    // Freed only after every listed member has been released.
    Py_TYPE(self)->tp_free(self);
}

// True as soon as any member in the chain is marked `visit`.
bool has_traversed(const object_fields& f) {
    for (const object_fields* l = &f; l; l = l->base)
        for (const object_member& m : l->members)
            if (m.visit) return true;
    return false;
}

}  // namespace vorn
