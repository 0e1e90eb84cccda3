// Preloaded into a child process by the tests (support.failing_close): a
// close() of a descriptor whose file's path contains $VORN_FAILING_CLOSE
// releases the descriptor, as close always does, and then fails with EIO, as
// it can where a file system reports a write error only at the close.
#include <dlfcn.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int close(int fd) {
    static auto real_close = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    const char* part = std::getenv("VORN_FAILING_CLOSE");
    bool fail = false;
    if (part && *part) {
        char link[64], path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            fail = std::strstr(path, part) != nullptr;
        }
    }
    const int result = real_close(fd);
    if (!fail) return result;
    errno = EIO;
    return -1;
}
