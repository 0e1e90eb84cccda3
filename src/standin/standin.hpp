// Shared helpers of the stand-in libraries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include "vorn/runtime/kinds.hpp"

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
// The same into a field as its table declares it (`vorn::chars<N>`): its
// width is the table's.
template <size_t N> inline void put_text(vorn::chars<N> out, const char* text) {
    put_text(*out, N, text);
}

// Read caller text with a bound; the result is always terminated.
template <size_t N>
inline void get_text(char (&out)[N], const char* in) {
    size_t n = in ? strnlen(in, N - 1) : 0;
    if (n) std::memcpy(out, in, n);
    out[n] = '\0';
}

// The last call of any export, kept so tests can prove that every argument
// arrives with its class intact. Internal to each stand-in (this header is
// included by exactly one source file per library).
struct call_record {
    char name[64];        // the export's name, NUL-terminated
    int32_t count;        // number of arguments
    char kinds[32];       // per argument, its kind's struct letter (vorn/runtime/kinds.hpp):
                          // 'q' int64/pointer, 'i' int32, 'c' char, 'd' double
    int64_t ints[32];     // the value of every 'q', 'i' and 'c' argument
    double reals[32];     // the value of every 'd' argument
};

namespace {
call_record last_call;

template <class A> void record_arg(int k, A a) {
    constexpr vorn::value_kind kind = vorn::kind_of<A>();
    static_assert(kind == vorn::value_kind::i64 || kind == vorn::value_kind::i32 ||
                      kind == vorn::value_kind::chr || kind == vorn::value_kind::f64 ||
                      std::is_pointer_v<A>,
                  "not an argument class");
    last_call.kinds[k] = vorn::struct_letter(kind);
    if constexpr (std::is_pointer_v<A>)
        last_call.ints[k] = reinterpret_cast<intptr_t>(a);
    else if constexpr (kind == vorn::value_kind::chr)
        last_call.ints[k] = static_cast<unsigned char>(a);
    else if constexpr (kind == vorn::value_kind::f64)
        last_call.reals[k] = a;
    else
        last_call.ints[k] = a;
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

// Sets the last error to "<who>: <what>".
inline void report(const char* who, const char* what) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s: %s", who, what);
    Standin_SetLastErrMsg(msg);
}

// `...Init(apPtr)` of every library but DllMain accepts only the root handle.
inline int32_t check_root(const char* library, int64_t apPtr) {
    if (apPtr == Standin_RootHandle()) return 0;
    report(library, "invalid DllMain handle");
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

// The parts of an export's type as its table gives it, `R(A...)`.
template <class Sig> struct export_type;
template <class R, class... A> struct export_type<R(A...)> {
    using result = R;
    using params = std::tuple<A...>;

    // The body of such an export that this stand-in does not model, called
    // as not_modelled<Status>(__func__)(args...): it records the call and,
    // where the export has a result, says so through the last error and fails
    // (1 for a status, which its table declares status_t; 0 for a number or a
    // handle). A void export has nothing to report.
    template <bool Status, size_t N> static auto not_modelled(const char (&name)[N]) {
        return [&name](A... a) -> R {
            record(name, a...);
            if constexpr (Status) {
                return unsupported(name);
            } else if constexpr (!std::is_void_v<R>) {
                unsupported(name);
                return R{};
            }
        };
    }
};

template <class Sig> using result_of = typename export_type<Sig>::result;
// What a call finds where an export has no body yet (STANDIN_EXPORTS).
struct absent {};
template <class Sig, size_t I> using param_of = std::tuple_element_t<I, typename export_type<Sig>::params>;

// What the handler of STANDIN_CATCH does with the exception in flight.
inline void caught(const char* who) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        report(who, "out of memory");
    } catch (...) {
        report(who, "internal error");
    }
}

template <class R> R caught(const char* who, R failed) noexcept {
    caught(who);
    return failed;
}

}  // namespace standin

// Closes the body of an export that allocates, as a function-try-block
//   STANDIN_EXPORT int32_t ObsLoadFile(const char* obsFile) try { ... } STANDIN_CATCH("Obs", 1)
// An exception (running out of memory, in practice) must never unwind into a
// C caller: it becomes the export's failure result (none for a void export)
// and the last error "<who>: out of memory". Forced unwinding (a thread being
// ended, told by having no exception_ptr) goes on through.
#define STANDIN_CATCH(who, ...)                                     \
    catch (...) {                                                   \
        if (!std::current_exception()) throw;                       \
        return standin::caught(who __VA_OPT__(, ) __VA_ARGS__);     \
    }

// `<Prefix>Init(apPtr)` and `<Prefix>GetInfo(infoStr)` of library `Lib`, whose
// exports carry its name unless another prefix is given:
//   STANDIN_INIT_AND_INFO(Tle)            TleInit, TleGetInfo
//   STANDIN_INIT_AND_INFO(EnvConst, Env)  EnvInit, EnvGetInfo
// The init accepts only the root library's handle; the information text
// names the library.
#define STANDIN_INIT_AND_INFO(Lib, ...) \
    STANDIN_INIT(Lib __VA_OPT__(, ) __VA_ARGS__) STANDIN_GET_INFO(Lib __VA_OPT__(, ) __VA_ARGS__)

#define STANDIN_INIT(Lib, ...) STANDIN_INIT_(Lib, __VA_ARGS__ __VA_OPT__(, ) Lib)
#define STANDIN_INIT_(Lib, Prefix, ...)                 \
    STANDIN_EXPORT int32_t Prefix##Init(int64_t apPtr) { \
        STANDIN_RECORD(apPtr);                           \
        return standin::check_root(#Lib, apPtr);         \
    }

#define STANDIN_GET_INFO(Lib, ...) STANDIN_GET_INFO_(Lib, __VA_ARGS__ __VA_OPT__(, ) Lib)
#define STANDIN_GET_INFO_(Lib, Prefix, ...)                                                  \
    STANDIN_EXPORT void Prefix##GetInfo(vorn::chars<128> infoStr) {                          \
        STANDIN_RECORD(infoStr);                                                             \
        standin::put_text(infoStr, "Vorn stand-in " #Lib " - Version: 1.0 - Linux x86-64");  \
    }

// The exports of a library that its stand-in does not model, written from
// its table. The stand-in writes the exports it models and marks each:
//   #define STANDIN_MODELLED_AofInit STANDIN_MODELLED
// then ends with STANDIN_EXPORTS(VORN_EXPORTS_Aof): a marked export is
// checked to have its table's type; every other export of the table gets the
// body export_type::not_modelled gives, with the table's signature. So a new
// export of a table needs no line here, while a mark without a body (it is
// not declared) or a body without a mark (told so, before it meets the
// written one) fails the build. A stand-in that models every export of its
// table checks them all with VORN_EXPORTS_<Lib>(STANDIN_CHECK_EXPORT, _).
#define STANDIN_MODELLED ~, 1
#define STANDIN_EXPORTS(TABLE) TABLE(STANDIN_EXPORT_OF, _)

#define STANDIN_CAT(a, b) STANDIN_CAT_(a, b)
#define STANDIN_CAT_(a, b) a##b
#define STANDIN_SECOND(...) STANDIN_SECOND_(__VA_ARGS__)
#define STANDIN_SECOND_(a, b, ...) b
// 1 for a marked export (its mark expands to "~, 1"), else 0.
#define STANDIN_IS_MODELLED(name) STANDIN_SECOND(STANDIN_MODELLED_##name, 0, ~)
#define STANDIN_EXPORT_OF(C, name, sig) \
    STANDIN_CAT(STANDIN_EXPORT_MODELLED_, STANDIN_IS_MODELLED(name))(C, name, sig)
#define STANDIN_EXPORT_MODELLED_1 STANDIN_CHECK_EXPORT
// An unmarked export gets its body here, once it is known to have none yet:
// a call with its table's arguments finds no better match than a fallback
// that nothing else declares.
#define STANDIN_EXPORT_MODELLED_0(C, name, sig)                                               \
    namespace standin_unwritten {                                                              \
    standin::absent name(...);                                                                 \
    }                                                                                          \
    namespace standin_bodies {                                                                 \
    using namespace standin_unwritten;                                                         \
    static_assert(std::is_same_v<decltype(name(STANDIN_FOR_PARAMS(STANDIN_DECLVAL, sig))),     \
                                 standin::absent>,                                             \
                  "export " #name " has a body but no mark: a stand-in marks each export it "  \
                  "models, #define STANDIN_MODELLED_" #name " STANDIN_MODELLED");              \
    }                                                                                          \
    STANDIN_EXPORT standin::result_of<sig> name(STANDIN_FOR_PARAMS(STANDIN_PARAM, sig)) {      \
        return standin::export_type<sig>::template not_modelled<vorn::declares_status(#sig)>(     \
            __func__)(                                                                         \
            STANDIN_FOR_PARAMS(STANDIN_ARG, sig));                                             \
    }

// The parameters of a table signature `R(...)`, one item M(sig, k) each, named
// a0, a1, ... by position. Their count comes from pasting the signature onto
// STANDIN_ARITY_: `int32_t(int64_t apPtr)` becomes STANDIN_ARITY_int32_t(int64_t
// apPtr), one macro per result type the tables use.
#define STANDIN_FOR_PARAMS(M, sig) STANDIN_CAT(STANDIN_EACH_, STANDIN_ARITY_##sig)(M, sig)
#define STANDIN_PARAM(sig, k) standin::param_of<sig, k> a##k
#define STANDIN_ARG(sig, k) a##k
#define STANDIN_DECLVAL(sig, k) std::declval<standin::param_of<sig, k>>()
#define STANDIN_ARITY_void(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_int32_t(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_status_t(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_int64_t(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_double(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_ARITY_char(...) STANDIN_COUNT(__VA_ARGS__)
#define STANDIN_COUNT(...)                                                                   \
    STANDIN_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, \
                   20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define STANDIN_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                       _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30,  \
                       _31, _32, n, ...)                                                      \
    n
// Up to the 32 arguments a call record holds.
#define STANDIN_EACH_0(M, s)
#define STANDIN_EACH_1(M, s) M(s, 0)
#define STANDIN_EACH_2(M, s) STANDIN_EACH_1(M, s), M(s, 1)
#define STANDIN_EACH_3(M, s) STANDIN_EACH_2(M, s), M(s, 2)
#define STANDIN_EACH_4(M, s) STANDIN_EACH_3(M, s), M(s, 3)
#define STANDIN_EACH_5(M, s) STANDIN_EACH_4(M, s), M(s, 4)
#define STANDIN_EACH_6(M, s) STANDIN_EACH_5(M, s), M(s, 5)
#define STANDIN_EACH_7(M, s) STANDIN_EACH_6(M, s), M(s, 6)
#define STANDIN_EACH_8(M, s) STANDIN_EACH_7(M, s), M(s, 7)
#define STANDIN_EACH_9(M, s) STANDIN_EACH_8(M, s), M(s, 8)
#define STANDIN_EACH_10(M, s) STANDIN_EACH_9(M, s), M(s, 9)
#define STANDIN_EACH_11(M, s) STANDIN_EACH_10(M, s), M(s, 10)
#define STANDIN_EACH_12(M, s) STANDIN_EACH_11(M, s), M(s, 11)
#define STANDIN_EACH_13(M, s) STANDIN_EACH_12(M, s), M(s, 12)
#define STANDIN_EACH_14(M, s) STANDIN_EACH_13(M, s), M(s, 13)
#define STANDIN_EACH_15(M, s) STANDIN_EACH_14(M, s), M(s, 14)
#define STANDIN_EACH_16(M, s) STANDIN_EACH_15(M, s), M(s, 15)
#define STANDIN_EACH_17(M, s) STANDIN_EACH_16(M, s), M(s, 16)
#define STANDIN_EACH_18(M, s) STANDIN_EACH_17(M, s), M(s, 17)
#define STANDIN_EACH_19(M, s) STANDIN_EACH_18(M, s), M(s, 18)
#define STANDIN_EACH_20(M, s) STANDIN_EACH_19(M, s), M(s, 19)
#define STANDIN_EACH_21(M, s) STANDIN_EACH_20(M, s), M(s, 20)
#define STANDIN_EACH_22(M, s) STANDIN_EACH_21(M, s), M(s, 21)
#define STANDIN_EACH_23(M, s) STANDIN_EACH_22(M, s), M(s, 22)
#define STANDIN_EACH_24(M, s) STANDIN_EACH_23(M, s), M(s, 23)
#define STANDIN_EACH_25(M, s) STANDIN_EACH_24(M, s), M(s, 24)
#define STANDIN_EACH_26(M, s) STANDIN_EACH_25(M, s), M(s, 25)
#define STANDIN_EACH_27(M, s) STANDIN_EACH_26(M, s), M(s, 26)
#define STANDIN_EACH_28(M, s) STANDIN_EACH_27(M, s), M(s, 27)
#define STANDIN_EACH_29(M, s) STANDIN_EACH_28(M, s), M(s, 28)
#define STANDIN_EACH_30(M, s) STANDIN_EACH_29(M, s), M(s, 29)
#define STANDIN_EACH_31(M, s) STANDIN_EACH_30(M, s), M(s, 30)
#define STANDIN_EACH_32(M, s) STANDIN_EACH_31(M, s), M(s, 31)
