// Preloaded into a child process by the tests (support.faults): makes one
// call fail, as a file system can, for files whose path contains a given
// text. $VORN_FAULT is "<call>:<text>", the call one of
//   close         releases the descriptor, as close always does, and then
//                 fails with EIO, as where a write error shows only there;
//   fsync-folder  an fsync of a folder fails with EIO;
//   syncfs        fails with EIO;
//   ftruncate     fails with EIO, leaving the file as it was;
//   locks         record locks are refused with ENOLCK, as a network file
//                 system without its lock service does.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether `call` on descriptor `fd` is the one to fail.
bool failing(const char* call, int fd) {
    const char* fault = std::getenv("VORN_FAULT");
    const size_t n = std::strlen(call);
    if (!fault || std::strncmp(fault, call, n) != 0 || fault[n] != ':') return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t k = readlink(link, path, sizeof path - 1);
    if (k <= 0) return false;
    path[k] = '\0';
    return std::strstr(path, fault + n + 1) != nullptr;
}

template <class F>
F* real(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

int fail() {
    errno = EIO;
    return -1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int close(int fd) {
    static auto real_close = real<int(int)>("close");
    const bool fails = failing("close", fd);
    const int result = real_close(fd);
    return fails ? fail() : result;
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    static auto real_fsync = real<int(int)>("fsync");
    struct stat st;
    if (failing("fsync-folder", fd) && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return fail();
    return real_fsync(fd);
}

extern "C" __attribute__((visibility("default"))) int syncfs(int fd) {
    static auto real_syncfs = real<int(int)>("syncfs");
    return failing("syncfs", fd) ? fail() : real_syncfs(fd);
}

extern "C" __attribute__((visibility("default"))) int ftruncate(int fd, off_t length) {
    static auto real_ftruncate = real<int(int, off_t)>("ftruncate");
    return failing("ftruncate", fd) ? fail() : real_ftruncate(fd, length);
}

extern "C" __attribute__((visibility("default"))) int fcntl(int fd, int cmd, ...) {
    static auto real_fcntl = real<int(int, int, ...)>("fcntl");
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    const bool lock = cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK ||
                      cmd == F_OFD_SETLKW || cmd == F_GETLK || cmd == F_OFD_GETLK;
    if (lock && failing("locks", fd)) {
        errno = ENOLCK;
        return -1;
    }
    return real_fcntl(fd, cmd, arg);
}
// (the same call under the name a 64-bit offset build links to)
extern "C" __attribute__((visibility("default"), alias("fcntl"))) int fcntl64(int fd, int cmd, ...);
