// The kinds of native values: one vocabulary for every description of one,
// the parameters of callables, the fields of records, the slots of method
// tables (by the names they publish) and the stand-in libraries' records of
// the calls they receive (by the letters of Python's struct module). Plain
// C++: the stand-ins, which know nothing of Python, use it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

// An int32 status (0 on success) as an export table declares a result that
// is one: an int32_t to the compiler and to the libraries, told apart by its
// spelling in the table, where the service frame reads it, so that no method
// reads a status as a number or drops it. (Unqualified: the stand-ins paste a
// table's result type onto a macro's name.)
using status_t = std::int32_t;

namespace vorn {

// Whether an export's signature, as its table spells it, returns a status
// (a space before the parameters spells the same).
constexpr bool declares_status(std::string_view signature) {
    constexpr std::string_view word = "status_t";
    if (!signature.starts_with(word)) return false;
    signature.remove_prefix(word.size());
    while (signature.starts_with(' ') || signature.starts_with('\t')) signature.remove_prefix(1);
    return signature.starts_with('(');
}

// A text field of N bytes that an export writes, as its table declares it: a
// pointer to N chars, so that the width is part of the export's type. A
// caller hands it a buffer of that width (any other is a type error), and a
// stand-in writes the field whole and no further.
template <std::size_t N> using chars = char (*)[N];

enum class value_kind : uint8_t {
    f64, i32, i64, chr, boolean,  // numbers
    text,                         // an object: exactly a str, or None
    object,                       // an object, of a class where one is given
    raw,                          // a native address of numbers
    none,                         // no value: a result of nothing
};

// Numbers are converted from Python; the other kinds are tested.
constexpr bool is_number(value_kind k) { return k < value_kind::text; }

// The name a published description gives the kind.
constexpr const char* kind_name(value_kind k) {
    switch (k) {
        case value_kind::f64: return "f64";
        case value_kind::i32: return "i32";
        case value_kind::i64: return "i64";
        case value_kind::chr: return "chr";
        case value_kind::boolean: return "bool";
        case value_kind::text:
        case value_kind::object: return "obj";
        case value_kind::raw: return "raw";
        case value_kind::none: break;
    }
    return "void";
}

// The kind of a native type: a pointer to a struct is an object (PyObject
// is a struct too), one to a number a raw address.
template <class T> constexpr value_kind kind_of() {
    if constexpr (std::is_void_v<T>) return value_kind::none;
    else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>)
        return value_kind::object;
    else if constexpr (std::is_pointer_v<T>) return value_kind::raw;
    else if constexpr (std::is_same_v<T, bool>) return value_kind::boolean;
    else if constexpr (std::is_same_v<T, char>) return value_kind::chr;
    else if constexpr (std::is_same_v<T, double>) return value_kind::f64;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 4) return value_kind::i32;
    else {
        static_assert(std::is_integral_v<T> && sizeof(T) == 8, "a native value of no known kind");
        return value_kind::i64;
    }
}

// The letter of Python's struct module for an argument of a native call, as
// the stand-ins record it: 'q' int64 or an address, 'i' int32, 'c' char,
// 'd' double.
constexpr char struct_letter(value_kind k) {
    switch (k) {
        case value_kind::i32: return 'i';
        case value_kind::chr: return 'c';
        case value_kind::f64: return 'd';
        default: return 'q';
    }
}

}  // namespace vorn
