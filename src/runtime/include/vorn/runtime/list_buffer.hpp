// The buffer a list class allocates once at construction and a native call
// fills in place: `rows` by `cols` elements, zero-filled, so a build before
// any fill reads zeros rather than whatever the memory held. The buffer is
// owned by the list object itself and freed only by its dealloc (never by
// tp_clear), so a data pointer handed out stays valid as long as the list.
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstdint>
#include "vorn/runtime/classes.hpp"

namespace vorn {

// Allocate rows x cols elements of `itemsize` bytes, zero-filled. A negative
// row count raises ValueError "Invalid shape in axis 0: N."; a failed
// allocation raises MemoryError "unable to allocate array data.". Zero rows
// allocate nothing and return null without an error.
void* allocate_list_buffer(int32_t rows, Py_ssize_t cols, size_t itemsize);
void free_list_buffer(void* data);

// Raise AttributeError "Memoryview is not initialized" (no buffer).
void raise_no_buffer();

template <class T>
struct list_buffer {
    T* data = nullptr;
    Py_ssize_t rows = 0;
    Py_ssize_t cols = 0;

    // Allocate at construction; false with the exception set.
    bool allocate(int32_t nrows, Py_ssize_t ncols = 1) {
        void* p = allocate_list_buffer(nrows, ncols, sizeof(T));
        if (!p && PyErr_Occurred()) return false;
        release();
        data = static_cast<T*>(p);
        rows = p ? nrows : 0;
        cols = p ? ncols : 0;
        return true;
    }
    // For the owner's dealloc only.
    void release() {
        free_list_buffer(data);
        data = nullptr;
        rows = cols = 0;
    }
    // False with AttributeError "Memoryview is not initialized" set when
    // there is no buffer.
    bool check() const {
        if (data) return true;
        raise_no_buffer();
        return false;
    }
    T* row(Py_ssize_t i) const { return data + i * cols; }
};

}  // namespace vorn
