/*
 * Raw zero-filled storage for a rows-by-cols array of items of itemsize bytes, freed with
 * free_list_buffer, and the AttributeError raised when there is none.
 */
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/list_buffer.hpp"

namespace vorn {

void* allocate_list_buffer(int32_t rows, Py_ssize_t cols, size_t itemsize) {
    if (rows < 0) {
        PyErr_Format(PyExc_ValueError, "Invalid shape in axis %d: %d.", 0, rows);
        return nullptr;
    }
    // Zero rows gives null with no error set, before cols is checked, so null alone does not mean
    // failure.
    if (rows == 0) return nullptr;
    if (cols < 1) {
        PyErr_Format(PyExc_ValueError, "Invalid shape in axis %d: %zd.", 1, cols);
        return nullptr;
    }
    void* p = nullptr;
    // calloc checks rows * cols * itemsize for overflow itself.
    if (static_cast<size_t>(cols) <= PY_SSIZE_T_MAX / itemsize)
        p = PyMem_RawCalloc(static_cast<size_t>(rows), static_cast<size_t>(cols) * itemsize);
    if (!p) PyErr_SetString(PyExc_MemoryError, "unable to allocate array data.");
    return p;
}

void free_list_buffer(void* data) { PyMem_RawFree(data); }

void raise_no_buffer() {
    PyErr_SetString(PyExc_AttributeError, "Memoryview is not initialized");
}

}  // namespace vorn
