// Stand-in for DllMain.dll, the root library: hands out the handle the other
// libraries are initialised with and keeps the last error and info messages.
//
// Test hooks (prefix Standin_):
//   Standin_SetLastErrMsg(msg), Standin_SetLastInfoMsg(msg): set the messages
//     (also how the other stand-ins report errors);
//   Standin_RootHandle(): the handle DllMainInit returns;
//   Standin_InitCount(): how often DllMainInit ran since the library loaded;
//   Standin_LogLines(): lines written through LogMessage while a log was open;
//   Standin_LastCall(): the name and arguments of the last export call;
//   Standin_WritesAfterFailure(): what the last save was given to write
//     after its first failed write (files.hpp; DllMain saves none).
#include <cstring>
#include "standin/files.hpp"

namespace {
// Above 2^32, so a handle squeezed through 32 bits shows at once.
constexpr int64_t root_handle = 0x5EED00000001LL;
char last_err[129] = "";
char last_info[129] = "";
int init_count = 0;
int log_lines = 0;
int log_fd = -1;
char log_name[513];  // as given to OpenLogFile, for its errors

void close_log() {
    if (log_fd >= 0) ::close(log_fd);
    log_fd = -1;
}
}  // namespace

STANDIN_EXPORT int64_t DllMainInit() {
    STANDIN_RECORD();
    ++init_count;
    standin::get_text(last_info, "DllMain initialized");
    return root_handle;
}

STANDIN_GET_INFO(DllMain)

STANDIN_EXPORT int32_t OpenLogFile(const char* fileName) {
    STANDIN_RECORD(fileName);
    close_log();
    standin::get_text(log_name, fileName);
    log_fd = standin::open_for_writing(log_name, O_APPEND | O_CREAT);
    if (log_fd < 0)
        return standin::file_error(__func__, "cannot open ", log_name, " for writing", errno);
    return 0;
}

STANDIN_EXPORT void CloseLogFile() {
    STANDIN_RECORD();
    close_log();
}

STANDIN_EXPORT void LogMessage(const char* msgStr) {
    STANDIN_RECORD(msgStr);
    if (log_fd < 0) return;
    char line[513];  // the message, a 512-character field, and its end
    const size_t n = msgStr ? strnlen(msgStr, 512) : 0;
    if (n) std::memcpy(line, msgStr, n);
    line[n] = '\n';
    // A line is written whole or not at all: a line cut short is removed,
    // unless others wrote to the log since (appended::remove).
    struct stat st;
    const bool regular = ::fstat(log_fd, &st) == 0 && S_ISREG(st.st_mode);
    standin::appended mine;
    if (!standin::write_all(log_fd, line, n + 1, &mine)) {
        char why[128], text[64];
        const char* reason = strerror_r(errno, text, sizeof text);
        std::snprintf(why, sizeof why, "%s%s", reason, regular ? mine.remove(log_fd) : "");
        standin::file_error(__func__, "cannot write ", log_name, "", 0, why);
        return;
    }
    ++log_lines;
}

STANDIN_EXPORT void GetLastErrMsg(vorn::chars<128> lastErrMsg) {
    STANDIN_RECORD(lastErrMsg);
    standin::put_text(lastErrMsg, last_err);
}

STANDIN_EXPORT void GetLastInfoMsg(vorn::chars<128> lastInfoMsg) {
    STANDIN_RECORD(lastInfoMsg);
    standin::put_text(lastInfoMsg, last_info);
}

STANDIN_EXPORT void Standin_SetLastErrMsg(const char* msg) { standin::get_text(last_err, msg); }
STANDIN_EXPORT void Standin_SetLastInfoMsg(const char* msg) { standin::get_text(last_info, msg); }
STANDIN_EXPORT int64_t Standin_RootHandle() { return root_handle; }
STANDIN_EXPORT int32_t Standin_InitCount() { return init_count; }
STANDIN_EXPORT int32_t Standin_LogLines() { return log_lines; }

#include "vorn/wrappers/exports/DllMain.def"
VORN_EXPORTS_DllMain(STANDIN_CHECK_EXPORT, _)
