// The stand-ins' files: loads that take a file whole or not at all, saves that
// write everything or leave the file as it was. Nothing waits on a FIFO
// (callers hold the interpreter lock), and every failure names the file and
// the system's reason in the library's last error.
//
// A loader reads line by line, checks everything, and only then changes what
// is loaded:
//
//   STANDIN_EXPORT int32_t EnvLoadFile(const char* envFile) try {
//       standin::line_reader in(envFile, 255);   // longest line taken
//       std::string line;
//       settings s = current;
//       while (in.next(line))
//           if (!parse(line, s))   // "EnvLoadFile: line 4 of <file> is not a setting"
//               return in.line_error(__func__, in.line_number(), " is not a setting");
//       if (in.failed()) return in.report(__func__);
//       current = s;
//       return 0;
//   } STANDIN_CATCH(__func__, 1)
//
// A saver writes through a file_saver and returns what finish() gives:
//
//   STANDIN_EXPORT int32_t EnvSaveFile(const char* name, int32_t saveMode, int32_t) try {
//       standin::file_saver out(__func__, name, saveMode == 1);   // 1: append
//       out.print("GEOCONST = %d\n", geo->index);
//       return out.finish();   // 0, or 1 with "EnvSaveFile: cannot write <name>: <why>"
//   } STANDIN_CATCH(__func__, 1)
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <memory>
#include <string>
#include "standin/standin.hpp"

namespace standin {


// Sets the last error to "<who>: <head><path><tail>", followed by ": " and
// the reason: `why`, or the system's text for `err` when `why` is null (none
// when both are unset). A path too long for the 128 characters of the message
// is shortened in its middle ("..."), so that its file name and the reason
// still show. Returns 1.
inline int32_t file_error(const char* who, const char* head, const char* path, const char* tail,
                          int err = 0, const char* why = nullptr) {
    char text[64];
    if (!why && err) why = strerror_r(err, text, sizeof text);
    char rest[192];  // what follows the path
    std::snprintf(rest, sizeof rest, "%s%s%s", tail, why ? ": " : "", why ? why : "");
    constexpr size_t room = 128;  // what GetLastErrMsg hands out
    const size_t fixed = std::strlen(who) + 2 + std::strlen(head) + std::strlen(rest);
    const size_t n = std::strlen(path);
    char msg[room + 1];
    if (fixed + n <= room || fixed + 3 + 8 > room) {
        std::snprintf(msg, sizeof msg, "%s: %s%s%s", who, head, path, rest);
    } else {
        const size_t keep = room - fixed - 3, front = keep / 4;
        std::snprintf(msg, sizeof msg, "%s: %s%.*s...%s%s", who, head, static_cast<int>(front),
                      path, path + n - (keep - front), rest);
    }
    Standin_SetLastErrMsg(msg);
    return 1;
}

// Opens `path` to write (O_WRONLY and `flags`) without waiting for a FIFO's
// reader: with none, it fails at once (ENXIO). Writes then wait as usual.
// A descriptor, or -1 with errno set.
inline int open_for_writing(const char* path, int flags) {
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0) return -1;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Writes all `n` bytes; false with errno set when the system takes no more.
// A signal that comes while a write waits (on a FIFO whose reader does not
// read, say) ends it with EINTR, as it ended a stdio write: Ctrl-C can stop a
// save that would otherwise wait for ever.
inline bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, data, n);
        if (k < 0) return false;
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Where `path` leads through the symbolic links of its last component: the
// file that a save replaces (or makes) there, so that every link keeps
// pointing where it did. False with errno set when a link cannot be read or
// they go round (ELOOP); a name that leads nowhere yet is a file to make.
inline bool follow_links(const std::string& path, std::string& out) {
    out = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(out.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        char link[4096];
        const ssize_t n = ::readlink(out.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (n == 0 || static_cast<size_t>(n) == sizeof link) {
            errno = n ? ENAMETOOLONG : ENOENT;
            return false;
        }
        const size_t slash = out.rfind('/');
        if (link[0] == '/' || slash == std::string::npos)
            out.assign(link, static_cast<size_t>(n));
        else
            out.replace(slash + 1, std::string::npos, link, static_cast<size_t>(n));
    }
    errno = ELOOP;
    return false;
}

// Saves a file for an export, appending to it or replacing it, so that a
// save that fails (a full disk, a write error, a failing close) leaves an
// existing file byte for byte as it was and reports why:
// - replacing a regular file, or making a new one, writes a new file beside
//   it (through links: beside the file they lead to) with the old one's
//   permissions and owner, and renames it over the old one once it is
//   written and on the disk;
// - appending to a regular file cuts it back to its old length on failure;
// - what is no regular file (a device, a FIFO with a reader) is written as
//   it stands; a FIFO without a reader fails at once.
// Usage: construct, write() or print() the content, then return finish():
// 0, or 1 with the last error "<who>: cannot open <name> for writing: <why>"
// or "<who>: cannot write <name>: <why>". After a failure nothing more is
// written; a saver left unfinished leaves the file as it was.
class file_saver {
public:
    file_saver(const char* who, const char* name, bool append) : who_(who) {
        get_text(name_, name);
        start(append);
    }
    ~file_saver() { abandon(); }
    file_saver(const file_saver&) = delete;
    file_saver& operator=(const file_saver&) = delete;

    void write(const char* data, size_t n) {
        if (failed_) return;
        if (!buffer_) buffer_.reset(new char[buffer_size]);
        while (n > 0) {
            if (used_ == buffer_size && !flush()) return;
            const size_t k = n < buffer_size - used_ ? n : buffer_size - used_;
            std::memcpy(buffer_.get() + used_, data, k);
            used_ += k;
            data += k;
            n -= k;
        }
    }
    void write(const std::string& text) { write(text.data(), text.size()); }

    // Text as std::printf writes it.
    __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
        char line[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n < 0) return fail(stage::writing, errno);
        if (static_cast<size_t>(n) < sizeof line) return write(line, static_cast<size_t>(n));
        std::string text(static_cast<size_t>(n), '\0');
        va_start(args, format);
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        write(text);
    }

    int32_t finish() {
        // On the disk before it replaces anything: a write the system had
        // taken may fail only now.
        if (flush() && route_ != route::in_place && ::fsync(fd_) != 0) fail(stage::writing, errno);
        if (!failed_) {
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) fail(stage::writing, errno);
        }
        if (!failed_ && route_ == route::replace && ::rename(temp_.c_str(), target_.c_str()) != 0)
            fail(stage::writing, errno);
        if (failed_) {
            abandon();
            return stage_ == stage::opening
                       ? file_error(who_, "cannot open ", name_, " for writing", err_, why_)
                       : file_error(who_, "cannot write ", name_, "", err_, why_);
        }
        temp_.clear();
        return 0;
    }

private:
    enum class route { none, replace, append, in_place };
    enum class stage { opening, writing };
    static constexpr size_t buffer_size = 1 << 16;

    // Opens the file (without waiting for a FIFO's reader) and chooses the
    // route of the save.
    void start(bool append) {
        fd_ = open_for_writing(name_, append ? O_APPEND : 0);
        if (fd_ < 0) {
            if (errno != ENOENT || !follow_links(name_, target_))
                return fail(stage::opening, errno);
            return write_beside(nullptr);
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) return fail(stage::opening, errno);
        if (!S_ISREG(st.st_mode)) {
            route_ = route::in_place;
        } else if (append) {
            route_ = route::append;
            old_size_ = st.st_size;
        } else {
            // Opened to be refused as before (permissions, a busy file); the
            // content goes to a new file.
            struct stat there;
            if (!follow_links(name_, target_)) return fail(stage::opening, errno);
            if (::stat(target_.c_str(), &there) != 0 || there.st_dev != st.st_dev ||
                there.st_ino != st.st_ino)
                return fail(stage::opening, 0, "it moved while it was opened");
            ::close(fd_);
            fd_ = -1;
            write_beside(&st);
        }
    }

    // A new file to write in the folder of target_, renamed over it at the
    // end; with the mode and owner of the file it replaces, if any.
    void write_beside(const struct stat* old) {
        const size_t slash = target_.rfind('/');
        const size_t at = slash == std::string::npos ? 0 : slash + 1;
        if (at == target_.size()) return fail(stage::opening, EISDIR);
        // A name another save (another thread's, or one cut short) holds is
        // passed over.
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%x.%x", static_cast<unsigned>(::getpid()),
                          attempt);
            // ".<name>.<suffix>": hidden, and within the 255 bytes of a folder entry.
            temp_.assign(target_, 0, at).append(".").append(target_, at, 200).append(suffix);
            fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        if (fd_ < 0) {
            temp_.clear();
            return fail(stage::opening, errno);
        }
        route_ = route::replace;
        if (old) {
            if (::fchown(fd_, old->st_uid, old->st_gid) != 0) {
                // Giving a file to another owner is for the privileged; the
                // mode is kept all the same.
            }
            if (::fchmod(fd_, old->st_mode & 07777) != 0) fail(stage::opening, errno);
        }
    }

    bool flush() {
        if (failed_) return false;
        if (used_ > 0 && !write_all(fd_, buffer_.get(), used_)) {
            fail(stage::writing, errno);
            return false;
        }
        used_ = 0;
        return true;
    }

    // Records the first failure, the one reported.
    void fail(stage at, int err, const char* why = nullptr) {
        if (failed_) return;
        failed_ = true;
        stage_ = at;
        err_ = err;
        why_ = why;
    }

    // Drops what an unfinished save wrote: the new file, or what was appended.
    void abandon() {
        if (fd_ >= 0 && route_ == route::append && ::ftruncate(fd_, old_size_) != 0) {
            // Nothing more to be done for the file; the first failure is reported.
        }
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    const char* who_;
    char name_[513];      // the name as given (a 512-character field)
    std::string target_;  // where it leads through links: the file replaced or made
    std::string temp_;    // the new file while it is written
    int fd_ = -1;
    route route_ = route::none;
    off_t old_size_ = 0;  // of the file appended to
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
    stage stage_ = stage::opening;
    int err_ = 0;
    const char* why_ = nullptr;
};

// Reads a text file line by line for a loader. A file loads whole or not at
// all, so anything that would make it read as other than it is stops the
// reading with an error: the file does not open, it is not a regular file
// (a directory, a FIFO, a socket or a device: refused before a byte is read,
// and opened without waiting for a FIFO's writer), a read fails, the file
// changed while it was read (it ends before the size it had when it was
// opened, or at its end its size, modification or change time differ from
// those at the open), a line holds a NUL byte, or a line is longer than
// `max_line` characters (it would otherwise read as two). The file is read
// to the size it had when it was opened (files that report no size, as
// /proc's do, to their end). A line comes without its "\n" or "\r\n".
class line_reader {
public:
    line_reader(const char* name, size_t max_line) : max_(max_line) {
        get_text(path_, name);  // the name is a 512-character field
        fd_ = ::open(path_, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            err_ = errno;
            problem_ = fault::open;
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            err_ = errno;
            problem_ = fault::read;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            err_ = S_ISDIR(st.st_mode) ? EISDIR : 0;  // else: "not a regular file"
            problem_ = fault::read;
            return;
        }
        if (st.st_size > 0) {
            left_ = static_cast<unsigned long long>(st.st_size);
            sized_ = true;
        }
        opened_ = st;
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

    // After a failure: sets the last error to "<who>: ...", naming the file
    // and the system's reason when it cannot be read, or the file and the
    // line for a bad line. Returns 1.
    int32_t report(const char* who) const {
        char tail[64];
        switch (problem_) {
            case fault::open: return file_error(who, "cannot open ", path_, "", err_);
            case fault::read:
                return file_error(who, "cannot read ", path_, "", err_,
                                  err_ ? nullptr : "not a regular file");
            case fault::changed: return file_error(who, "", path_, " changed while it was read");
            case fault::nul: return line_error(who, number_, " holds a NUL byte");
            default:
                std::snprintf(tail, sizeof tail, " is longer than %zu characters", max_);
                return line_error(who, number_, tail);
        }
    }

    // What a loader found wrong with the file: "<who>: <file><tail>", with
    // ": <why>" after it when given. Returns 1.
    int32_t error(const char* who, const char* tail, const char* why = nullptr) const {
        return file_error(who, "", path_, tail, 0, why);
    }

    // ... with line `number` of it: "<who>: line <number> of <file><tail>".
    int32_t line_error(const char* who, long long number, const char* tail,
                       const char* why = nullptr) const {
        char head[40];
        std::snprintf(head, sizeof head, "line %lld of ", number);
        return file_error(who, head, path_, tail, 0, why);
    }

private:
    enum class fault { none, open, read, changed, nul, too_long };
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
                if (sized_ && left_ > 0) return stop(fault::changed);  // cut while read
                // Written meanwhile (in place, or a line finished at its end):
                // what was read may never have been in the file at once.
                struct stat st;
                if (::fstat(fd_, &st) != 0 || st.st_size != opened_.st_size ||
                    !same_time(st.st_mtim, opened_.st_mtim) ||
                    !same_time(st.st_ctim, opened_.st_ctim))
                    return stop(fault::changed);
                at_end_ = true;
                return false;
            }
            if (errno != EINTR) {
                err_ = errno;
                return stop(fault::read);
            }
        }
    }

    bool stop(fault why) {
        problem_ = why;
        return false;
    }

    static bool same_time(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    char path_[513];
    int fd_ = -1;
    size_t max_;
    std::unique_ptr<char[]> chunk_;
    size_t pos_ = 0, len_ = 0;
    unsigned long long left_ = ~0ull;  // bytes still to read: the size at opening, if any
    bool sized_ = false;
    struct stat opened_ {};  // the file when it was opened
    long long number_ = 0;
    bool at_end_ = false;
    fault problem_ = fault::none;
    int err_ = 0;  // the system's reason for an open or read fault
};

}  // namespace standin
