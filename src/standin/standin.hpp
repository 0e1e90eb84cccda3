// Shared helpers of the stand-in libraries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// Every export must have exactly the type its table gives.
#define STANDIN_CHECK_EXPORT(C, name, sig) \
    static_assert(std::is_same_v<decltype(::name), sig>, "export " #name " differs from its table");

namespace standin {

// Copy text into a fixed-width native field: written in full, blank-padded,
// never more than `width` bytes.
inline void put_text(char* out, size_t width, const char* text) {
    size_t n = text ? strnlen(text, width) : 0;
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', width - n);
}

// Read caller text with a bound; the result is always terminated.
template <size_t N>
inline void get_text(char (&out)[N], const char* in) {
    size_t n = in ? strnlen(in, N - 1) : 0;
    std::memcpy(out, in, n);
    out[n] = '\0';
}

}  // namespace standin

// Set by every stand-in: DllMain keeps the last error and info messages.
STANDIN_EXPORT void Standin_SetLastErrMsg(const char* msg);
STANDIN_EXPORT void Standin_SetLastInfoMsg(const char* msg);
// The handle DllMainInit hands out; other libraries' inits accept only it.
STANDIN_EXPORT int64_t Standin_RootHandle();
