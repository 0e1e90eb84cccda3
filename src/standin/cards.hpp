// Fixed-width card lines of the stand-ins: a two-character tag, then one
// column per value, each after one blank: a char as its byte, an int as %10d,
// a double as %24.16e (so that every double reads back exactly), a short text
// left-aligned in its width. A card is described once, as a list of columns
// over a struct, and both written and read from that list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace standin {

enum class col : char { chr, i32, f64, text5 };

struct column {
    col kind;
    size_t offset;  // of the value in the struct the card describes
};

inline size_t column_width(col k) {
    switch (k) {
        case col::chr: return 1;
        case col::i32: return 10;
        case col::text5: return 5;
        default: return 24;
    }
}

template <class T> T& column_value(void* base, const column& c) {
    return *reinterpret_cast<T*>(static_cast<char*>(base) + c.offset);
}

template <class T, size_t N>
std::string write_card(const char* tag, const T& base, const column (&cols)[N]) {
    void* b = const_cast<T*>(&base);
    std::string s = tag;
    char buf[40];
    for (const column& c : cols) {
        switch (c.kind) {
            case col::chr: std::snprintf(buf, sizeof buf, " %c", column_value<char>(b, c)); break;
            case col::i32: std::snprintf(buf, sizeof buf, " %10d", column_value<int32_t>(b, c)); break;
            case col::text5:
                std::snprintf(buf, sizeof buf, " %-5.5s", &column_value<char>(b, c));
                break;
            default: std::snprintf(buf, sizeof buf, " %24.16e", column_value<double>(b, c));
        }
        s += buf;
    }
    return s;
}

// Read the columns after the card's two-character tag into `base`; false when
// a column is missing, does not hold a value of its kind, or more follows.
// Nothing is stored unless the whole card reads.
template <class T, size_t N>
bool read_card(const std::string& line, T& out, const column (&cols)[N]) {
    T t = out;
    void* b = &t;
    size_t p = 2;
    for (const column& c : cols) {
        size_t w = column_width(c.kind);
        if (line.size() < p + 1 + w || line[p] != ' ') return false;
        char text[32];  // the column alone, terminated for strtol and strtod
        std::memcpy(text, line.data() + p + 1, w);
        text[w] = '\0';
        p += 1 + w;
        if (c.kind == col::chr) {
            column_value<char>(b, c) = text[0];
            continue;
        }
        if (c.kind == col::text5) {
            char* dst = &column_value<char>(b, c);
            size_t n = w;
            while (n > 0 && text[n - 1] == ' ') --n;
            for (size_t i = 0; i < 6; ++i) dst[i] = i < n ? text[i] : '\0';
            continue;
        }
        const char* s = text;
        char* end = nullptr;
        if (c.kind == col::i32) {
            long v = std::strtol(s, &end, 10);
            if (v < INT32_MIN || v > INT32_MAX) return false;
            column_value<int32_t>(b, c) = static_cast<int32_t>(v);
        } else {
            column_value<double>(b, c) = std::strtod(s, &end);
        }
        if (end == s) return false;
        while (*end == ' ') ++end;
        if (*end) return false;
    }
    if (line.find_first_not_of(" \r\n", p) != std::string::npos) return false;
    out = t;
    return true;
}

}  // namespace standin
