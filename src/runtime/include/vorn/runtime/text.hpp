// Text crossing the native boundary.
#pragma once
#include <Python.h>
#include <cstring>
#include <memory>
#include <vector>
#include "vorn/runtime/ref.hpp"

namespace vorn {

// Text to a native function: strict ASCII, NUL-terminated, and never shorter
// than the field width the native side reads (zero-padded copy when it is).
class ascii_text {
public:
    bool set(PyObject* str, size_t min_width = 0) {
        bytes_ = ref::steal(PyUnicode_AsASCIIString(str));
        if (!bytes_) return false;
        size_t n = static_cast<size_t>(PyBytes_GET_SIZE(bytes_.get()));
        if (n < min_width) {
            padded_.assign(min_width + 1, '\0');
            std::memcpy(padded_.data(), PyBytes_AS_STRING(bytes_.get()), n);
        }
        return true;
    }
    char* c_str() { return padded_.empty() ? PyBytes_AS_STRING(bytes_.get()) : padded_.data(); }

private:
    ref bytes_;
    std::vector<char> padded_;
};

// Text from a native function that fills `size` bytes: the buffer has one
// spare zero byte for a terminator the native side may write, and is decoded
// in full as strict UTF-8.
template <class Fill>
PyObject* text_from_native(size_t size, Fill&& fill) {
    std::unique_ptr<char[]> buf(new (std::nothrow) char[size + 1]());
    if (!buf) return PyErr_NoMemory();
    fill(buf.get());
    return PyUnicode_DecodeUTF8(buf.get(), static_cast<Py_ssize_t>(size), "strict");
}

}  // namespace vorn
