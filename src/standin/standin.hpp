// Shared helpers of the stand-in libraries.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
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
    if (n) std::memcpy(out, in, n);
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

// Reads a text file line by line for a loader. A file loads whole or not at
// all, so anything that would make it read as other than it is stops the
// reading with an error: the file does not open, it is not a regular file
// (a directory, a FIFO, a socket or a device: refused before a byte is read,
// and opened without waiting for a FIFO's writer, since the caller holds the
// interpreter lock), a read fails, a line holds a NUL byte, or a line is
// longer than `max_line` characters (it would otherwise read as two). A file
// that grows while it is read is read to the size it had when it was opened
// (files that report no size, as /proc's do, to their end). A line comes
// without its "\n" or "\r\n".
class line_reader {
public:
    line_reader(const char* name, size_t max_line) : max_(max_line) {
        char path[513];  // the name is a 512-character field
        get_text(path, name);
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            problem_ = fault::open;
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            problem_ = fault::read;
            return;
        }
        if (st.st_size > 0) left_ = static_cast<unsigned long long>(st.st_size);
    }
    ~line_reader() {
        if (fd_ >= 0) ::close(fd_);
    }
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // The next line into `line`; false at the end of the file or at an error.
    bool next(std::string& line) {
        line.clear();
        if (problem_ != fault::none) return false;
        bool started = false;
        for (;;) {
            if (pos_ == len_ && !fill()) {
                if (problem_ != fault::none || !started) return false;
                break;  // the last line, without its end
            }
            if (!started) ++number_;
            started = true;
            const char* p = chunk_.get() + pos_;
            const size_t avail = len_ - pos_;
            const char* end = static_cast<const char*>(std::memchr(p, '\n', avail));
            const size_t n = end ? static_cast<size_t>(end - p) : avail;
            if (std::memchr(p, '\0', n)) return stop(fault::nul);
            if (line.size() + n > max_ + 1) return stop(fault::too_long);  // + 1: a '\r'
            line.append(p, n);
            pos_ += end ? n + 1 : n;
            if (end) break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.size() <= max_ || stop(fault::too_long);
    }

    // True when reading stopped early: the file is not to be loaded.
    bool failed() const { return problem_ != fault::none; }
    // The number of the line `next` returned last.
    long long line_number() const { return number_; }

    // After a failure: sets the last error to "<who>: ..." naming `what` ("the
    // observation file") and, for a bad line, its number. Returns 1.
    int32_t report(const char* who, const char* what) const {
        char msg[128];
        switch (problem_) {
            case fault::open: std::snprintf(msg, sizeof msg, "%s: cannot open %s", who, what); break;
            case fault::read: std::snprintf(msg, sizeof msg, "%s: cannot read %s", who, what); break;
            case fault::nul:
                std::snprintf(msg, sizeof msg, "%s: line %lld of %s holds a NUL byte", who,
                              number_, what);
                break;
            default:
                std::snprintf(msg, sizeof msg, "%s: line %lld of %s is longer than %zu characters",
                              who, number_, what, max_);
        }
        Standin_SetLastErrMsg(msg);
        return 1;
    }

private:
    enum class fault { none, open, read, nul, too_long };
    static constexpr size_t chunk_size = 1 << 16;

    // The next chunk of the file; false at its end or at an error.
    bool fill() {
        if (at_end_) return false;
        if (!chunk_) chunk_.reset(new char[chunk_size]);
        for (;;) {
            const size_t want = left_ < chunk_size ? static_cast<size_t>(left_) : chunk_size;
            const ssize_t n = want ? ::read(fd_, chunk_.get(), want) : 0;
            if (n > 0) {
                pos_ = 0;
                len_ = static_cast<size_t>(n);
                left_ -= static_cast<unsigned long long>(n);
                return true;
            }
            if (n == 0) {
                at_end_ = true;
                return false;
            }
            if (errno != EINTR) return stop(fault::read);
        }
    }

    bool stop(fault why) {
        problem_ = why;
        return false;
    }

    int fd_ = -1;
    size_t max_;
    std::unique_ptr<char[]> chunk_;
    size_t pos_ = 0, len_ = 0;
    unsigned long long left_ = ~0ull;  // bytes still to read: the size at opening
    long long number_ = 0;
    bool at_end_ = false;
    fault problem_ = fault::none;
};

}  // namespace standin

// Closes the body of an export that allocates, as a function-try-block
//   STANDIN_EXPORT int32_t ObsLoadFile(const char* obsFile) try { ... } STANDIN_CATCH("Obs", 1)
// An exception (running out of memory, in practice) must never unwind into a
// C caller: it becomes the export's failure result (none for a void export)
// and the last error "<who>: out of memory".
#define STANDIN_CATCH(who, ...) \
    catch (...) { return standin::caught(who __VA_OPT__(, ) __VA_ARGS__); }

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
