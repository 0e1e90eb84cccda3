// Text crossing the native boundary.
//
// In: strict ASCII, NUL-terminated, and never shorter than the field width the
// native side reads: shorter text is copied into a zero-filled buffer of that
// width, so a reader that stops at the terminator sees the same text and a
// bounded reader never reads past it. Text that the reader would see cut
// (an embedded NUL, more characters than the field holds) is refused. The native side gets a read-only
// pointer: the encoded bytes object may be one the interpreter shares.
//
// Out: a zero-filled buffer one byte longer than the declared size (room for
// a terminator the native side may write), decoded over the declared size as
// strict UTF-8, zero bytes included.
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/ref.hpp"
#include "vorn/runtime/traceback.hpp"

namespace vorn {

// A text failure adds a traceback entry named after the helper (`helper`),
// as the users of the module that passes text know it.
inline void text_traceback(const char* helper) {
    add_traceback(helper, "vorn/runtime/text.hpp", 0);
}

class ascii_text {
public:
    explicit ascii_text(const char* helper = "to_ascii") : helper_(helper) {}

    // Encode `str` (a str; None fails with TypeError) for a native reader of
    // `width` bytes (0: no fixed width). Text the reader would see shorter
    // than given is refused with ValueError: an embedded NUL ends it early,
    // and a fixed-width reader takes only the first `width` characters.
    // `name` is the argument's, for the message. False with the error set;
    // any earlier text is gone either way.
    bool set(PyObject* str, size_t width = 0, const char* name = "text") {
        padded_.reset();
        bytes_ = ref::steal(PyUnicode_Check(str) ? PyUnicode_AsASCIIString(str) : nullptr);
        if (!bytes_) {
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_TypeError,
                             "descriptor 'encode' for 'str' objects doesn't apply to a "
                             "'%.200s' object",
                             Py_TYPE(str)->tp_name);
            return refuse();
        }
        const char* data = PyBytes_AS_STRING(bytes_.get());
        size_t n = static_cast<size_t>(PyBytes_GET_SIZE(bytes_.get()));
        if (std::strlen(data) != n) {
            PyErr_SetString(PyExc_ValueError, "embedded null character");
            return refuse();
        }
        if (width && n > width) {
            PyErr_Format(PyExc_ValueError, "%s: %zu characters do not fit its field of %zu",
                         name, n, width);
            return refuse();
        }
        if (n < width) {
            padded_.reset(new (std::nothrow) char[width + 1]());
            if (!padded_) {
                bytes_.reset();
                PyErr_NoMemory();
                return false;
            }
            std::memcpy(padded_.get(), data, n);
        }
        return true;
    }
    // The text for the native call; valid until the next `set` or the end of
    // this object. Null before a successful `set`.
    const char* c_str() const {
        if (padded_) return padded_.get();
        return bytes_ ? PyBytes_AS_STRING(bytes_.get()) : nullptr;
    }

private:
    bool refuse() {
        bytes_.reset();
        text_traceback(helper_);
        return false;
    }

    const char* helper_;
    ref bytes_;
    std::unique_ptr<char[]> padded_;
};

// An output buffer of `Size` declared bytes for one native call.
template <size_t Size>
struct text_buffer {
    char data[Size + 1] = {};
    // The whole declared size as a str (optionally without surrounding
    // white space); null with UnicodeDecodeError when it is not UTF-8.
    PyObject* decode(bool strip = false, const char* helper = "cstring_free") const {
        ref s = ref::steal(PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(Size), "strict"));
        if (!s) {
            text_traceback(helper);
            return nullptr;
        }
        if (!strip) return s.release();
        static interned strip_name{"strip"};
        PyObject* strip_method = strip_name.get();
        return strip_method ? PyObject_CallMethodNoArgs(s.get(), strip_method) : nullptr;
    }
};

}  // namespace vorn
