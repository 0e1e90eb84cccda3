// Shared helpers of the stand-in libraries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// The last call of any export, kept so tests can prove that every argument
// arrives with its class intact. Internal to each stand-in (this header is
// included by exactly one source file per library).
struct call_record {
    char name[64];        // the export's name, NUL-terminated
    int32_t count;        // number of arguments
    char kinds[32];       // per argument: 'q' int64/pointer, 'i' int32, 'c' char, 'd' double
    int64_t ints[32];     // the value of every 'q', 'i' and 'c' argument
    double reals[32];     // the value of every 'd' argument
};

namespace {
call_record last_call;

template <class A> void record_arg(int k, A a) {
    if constexpr (std::is_pointer_v<A>) {
        last_call.kinds[k] = 'q';
        last_call.ints[k] = reinterpret_cast<intptr_t>(a);
    } else if constexpr (std::is_same_v<A, int64_t>) {
        last_call.kinds[k] = 'q';
        last_call.ints[k] = a;
    } else if constexpr (std::is_same_v<A, int32_t>) {
        last_call.kinds[k] = 'i';
        last_call.ints[k] = a;
    } else if constexpr (std::is_same_v<A, char>) {
        last_call.kinds[k] = 'c';
        last_call.ints[k] = static_cast<unsigned char>(a);
    } else {
        static_assert(std::is_same_v<A, double>, "not an argument class");
        last_call.kinds[k] = 'd';
        last_call.reals[k] = a;
    }
}

// Record a call; every export does this first, before it looks at anything.
// Cheap enough not to weigh on the package's own call timings: the name is
// copied with its terminator at a size known when compiling, and only the
// argument entries in use are written (readers stop at `count`).
template <size_t N, class... A> void record(const char (&name)[N], A... a) {
    static_assert(sizeof...(A) <= 32 && N <= sizeof last_call.name);
    std::memcpy(last_call.name, name, N);
    last_call.count = sizeof...(A);
    [[maybe_unused]] int k = 0;
    (record_arg(k++, a), ...);
}
}  // namespace

}  // namespace standin

#define STANDIN_RECORD(...) standin::record(__func__ __VA_OPT__(, ) __VA_ARGS__)

// Standin_LastCall(): the record of the last export call of this library.
STANDIN_EXPORT const standin::call_record* Standin_LastCall() { return &standin::last_call; }

// Set by every stand-in: DllMain keeps the last error and info messages.
STANDIN_EXPORT void Standin_SetLastErrMsg(const char* msg);
STANDIN_EXPORT void Standin_SetLastInfoMsg(const char* msg);
// The handle DllMainInit hands out; other libraries' inits accept only it.
STANDIN_EXPORT int64_t Standin_RootHandle();

namespace standin {

// `...Init(apPtr)` of every library but DllMain accepts only the root handle.
inline int32_t check_root(const char* library, int64_t apPtr) {
    if (apPtr == Standin_RootHandle()) return 0;
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s: invalid DllMain handle", library);
    Standin_SetLastErrMsg(msg);
    return 1;
}

// An export whose working this stand-in does not model: says so through the
// last error and returns a failure status, never a made-up success.
inline int32_t unsupported(const char* name) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s is not modelled by this stand-in", name);
    Standin_SetLastErrMsg(msg);
    return 1;
}

}  // namespace standin

// `<Lib>Init(apPtr)` and `<Lib>GetInfo(infoStr)` of a library that the package
// only brings up and asks what it is.
#define STANDIN_INIT_AND_INFO(Lib)                                                   \
    STANDIN_EXPORT int32_t Lib##Init(int64_t apPtr) {                                \
        STANDIN_RECORD(apPtr);                                                       \
        return standin::check_root(#Lib, apPtr);                                     \
    }                                                                                \
    STANDIN_EXPORT void Lib##GetInfo(char* infoStr) {                                \
        STANDIN_RECORD(infoStr);                                                     \
        standin::put_text(infoStr, 128, "Vorn stand-in " #Lib " - Version: 1.0 - Linux x86-64"); \
    }
