// Stand-in for DllMain.dll, the root library: hands out the handle the other
// libraries are initialised with and keeps the last error and info messages.
//
// Test hooks (prefix Standin_):
//   Standin_SetLastErrMsg(msg), Standin_SetLastInfoMsg(msg): set the messages
//     (also how the other stand-ins report errors);
//   Standin_RootHandle(): the handle DllMainInit returns;
//   Standin_InitCount(): how often DllMainInit ran since the library loaded;
//   Standin_LogLines(): lines written through LogMessage while a log was open;
//   Standin_LastCall(): the name and arguments of the last export call.
#include <cstdio>
#include "standin/standin.hpp"

namespace {
// Above 2^32, so a handle squeezed through 32 bits shows at once.
constexpr int64_t root_handle = 0x5EED00000001LL;
char last_err[129] = "";
char last_info[129] = "";
int init_count = 0;
int log_lines = 0;
FILE* log_file = nullptr;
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
    char name[513];
    standin::get_text(name, fileName);
    if (log_file) std::fclose(log_file);
    log_file = std::fopen(name, "a");
    if (!log_file) {
        Standin_SetLastErrMsg("OpenLogFile: cannot open the log file");
        return 1;
    }
    return 0;
}

STANDIN_EXPORT void CloseLogFile() {
    STANDIN_RECORD();
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
}

STANDIN_EXPORT void LogMessage(const char* msgStr) {
    STANDIN_RECORD(msgStr);
    char msg[513];
    standin::get_text(msg, msgStr);
    if (!log_file) return;
    std::fprintf(log_file, "%s\n", msg);
    std::fflush(log_file);
    ++log_lines;
}

STANDIN_EXPORT void GetLastErrMsg(char* lastErrMsg) {
    STANDIN_RECORD(lastErrMsg);
    standin::put_text(lastErrMsg, 128, last_err);
}

STANDIN_EXPORT void GetLastInfoMsg(char* lastInfoMsg) {
    STANDIN_RECORD(lastInfoMsg);
    standin::put_text(lastInfoMsg, 128, last_info);
}

STANDIN_EXPORT void Standin_SetLastErrMsg(const char* msg) { standin::get_text(last_err, msg); }
STANDIN_EXPORT void Standin_SetLastInfoMsg(const char* msg) { standin::get_text(last_info, msg); }
STANDIN_EXPORT int64_t Standin_RootHandle() { return root_handle; }
STANDIN_EXPORT int32_t Standin_InitCount() { return init_count; }
STANDIN_EXPORT int32_t Standin_LogLines() { return log_lines; }

#include "vorn/wrappers/exports/DllMain.def"
VORN_EXPORTS_DllMain(STANDIN_CHECK_EXPORT, _)
