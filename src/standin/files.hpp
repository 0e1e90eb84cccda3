// The stand-ins' files: loads that take a file whole or not at all, saves that
// write everything or leave the file as it was, as far as the system allows.
// Nothing waits on a FIFO (callers hold the interpreter lock), and every
// failure names the file and the system's reason in the library's last error.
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
// A saver writes through a file_saver, stops formatting once a write has
// failed, and returns what finish() gives (file_saver tells the routes a
// save takes: a new file renamed into place, in place, an append, ...):
//
//   STANDIN_EXPORT int32_t EnvSaveFile(const char* name, int32_t saveMode, int32_t) try {
//       standin::file_saver out(__func__, name, saveMode == 1);   // 1: append
//       for (auto m = models.begin(); m != models.end() && out.ok(); ++m)
//           out.print("%s = %d\n", m->key, m->index);
//       return out.finish();   // 0, or 1 with "EnvSaveFile: cannot write <name>: <why>"
//   } STANDIN_CATCH(__func__, 1)
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>
#include "standin/standin.hpp"

namespace standin {

// Sets the last error to "<who>: <head><path><tail>", followed by ": " and
// the reason: `why`, or the system's text for `err` when `why` is null (none
// when both are unset). A path too long for the 128 characters of the message
// is shortened in its middle ("..."), so that its file name and the reason
// still show. An empty path is "<who>: no file name was given". Returns 1.
inline int32_t file_error(const char* who, const char* head, const char* path, const char* tail,
                          int err = 0, const char* why = nullptr) {
    if (!*path) {
        report(who, "no file name was given");
        return 1;
    }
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
    if (fd < 0) {
        // A folder's name ("missing/") is no file to make, and the system
        // says EISDIR of it whether the folder is there or not: when it is
        // not, stat says why.
        const int err = errno;
        struct stat st;
        if (err == EISDIR && (flags & O_CREAT) && ::stat(path, &st) != 0) return -1;
        errno = err;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The bytes one writer appended to a file that others may append to as well
// (a log, a shared output): where they lie, so that a failure can remove
// them and nothing else.
class appended {
public:
    // After `fd` took `n` more bytes at its offset (the end, for O_APPEND).
    void wrote(int fd, size_t n) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        const off_t start = end - static_cast<off_t>(n);
        if (end < 0 || (any_ && start != end_)) others_ = true;  // another's bytes among ours
        if (!any_) start_ = start;
        any_ = true;
        end_ = end;
    }

    // Cuts the file back to where they began, when it still ends with them
    // and nothing else lies among them. False when they stay: others wrote to
    // the file since (or it cannot be cut).
    bool remove(int fd) const {
        if (!any_) return true;
        struct stat st;
        return !others_ && ::fstat(fd, &st) == 0 && st.st_size == end_ &&
               ::ftruncate(fd, start_) == 0;
    }

private:
    bool any_ = false, others_ = false;
    off_t start_ = 0, end_ = 0;
};

// Writes all `n` bytes, telling `mine` of each write when given; false with
// errno set when the system takes no more. A signal that comes while a write
// waits (on a FIFO whose reader does not read, say) ends it with EINTR, as
// it ended a stdio write: Ctrl-C can stop a save that would otherwise wait
// for ever.
inline bool write_all(int fd, const char* data, size_t n, appended* mine = nullptr) {
    while (n > 0) {
        const ssize_t k = ::write(fd, data, n);
        if (k < 0) return false;
        if (mine) mine->wrote(fd, static_cast<size_t>(k));
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// What a failed append says of the bytes it had written, when they stay.
inline constexpr const char* appended_stays =
    "; what it appended stays, as others wrote to the file since";

// Replaces `at`, the name of a symbolic link, by where the link leads: 1;
// 0 when `at` is no link or nothing is there (errno ENOENT); -1 with errno
// set when it cannot be looked at or read.
inline int step_through_link(std::string& at) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISLNK(st.st_mode)) return 0;
    char link[4096];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n < 0) return -1;
    if (n == 0 || static_cast<size_t>(n) == sizeof link) {
        errno = n ? ENAMETOOLONG : ENOENT;
        return -1;
    }
    const size_t slash = at.rfind('/');
    if (link[0] == '/' || slash == std::string::npos)
        at.assign(link, static_cast<size_t>(n));
    else
        at.replace(slash + 1, std::string::npos, link, static_cast<size_t>(n));
    return 1;
}

// Where `path` leads through the symbolic links of its last component: the
// file that a save replaces (or makes) there, so that every link keeps
// pointing where it did. False with errno set when a link cannot be read or
// they go round (ELOOP); a name that leads nowhere yet is a file to make.
inline bool follow_links(const std::string& path, std::string& out) {
    out = path;
    for (int hops = 0; hops < 40; ++hops)
        if (const int step = step_through_link(out); step <= 0) return step == 0;
    errno = ELOOP;
    return false;
}

// The descriptor that `path` names, directly or through links, as the
// shell's /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N do; -1
// for any other name. (The links of /proc/self/fd lead to the file the
// descriptor has open, which a save must not replace: its writer goes on
// writing at the descriptor.)
inline int named_descriptor(const char* path) {
    const std::string folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                   "/proc/" + std::to_string(::getpid()) + "/fd/"};
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        for (const std::string& folder : folders) {
            if (!at.starts_with(folder)) continue;
            const std::string n = at.substr(folder.size());
            if (!n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == n.npos)
                return std::stoi(n);
        }
        if (step_through_link(at) != 1) return -1;
    }
    return -1;
}

// The folder of `path`, the name of a file in it: "dir/" or ".".
inline std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The mode a new file gets: 0666 less the process's umask, read from /proc
// (umask() would change it for every thread while it reads it); 022 where
// /proc does not say.
inline mode_t new_file_mode() {
    mode_t mask = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[4096];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n > 0) {
            text[n] = '\0';
            if (const char* at = std::strstr(text, "\nUmask:"))
                mask = static_cast<mode_t>(std::strtoul(at + 7, nullptr, 8)) & 0777;
        }
    }
    return 0666 & ~mask;
}

// The folder of `path` (which names a file), synced so that a rename in it
// survives a power loss. Nothing more can be done where a file system does
// not sync folders: the file is saved.
inline void sync_folder(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0) {
        // See above.
    }
    ::close(fd);
}

// Closes `fd` through a second descriptor on the same file, which replaces
// it meanwhile: a close can report a write that failed, and it releases the
// descriptor even then, so that a failure can be undone only through
// another. True with `fd` -1; false with errno set and `fd` open.
inline bool close_checked(int& fd) {
    const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) return false;
    const bool closed = ::close(fd) == 0;
    const int err = errno;
    fd = spare;
    if (!closed) {
        errno = err;
        return false;
    }
    ::close(fd);  // nothing left for it to report
    fd = -1;
    return true;
}

// Writes a regular file over its old content so that a failure can put the
// old content back, as far as the system lets a file be written: what each
// write overwrites is read and kept first, the file is cut to its new length
// only at the end (its tail kept as well), and a failure writes back what
// was kept and restores the old length. Saves of one file in place take
// turns (a lock on the open file), so that two at once leave one whole
// version; a reader may meanwhile see a mix of old and new.
class in_place_writer {
public:
    in_place_writer() = default;
    ~in_place_writer() { abandon(); }
    in_place_writer(const in_place_writer&) = delete;
    in_place_writer& operator=(const in_place_writer&) = delete;

    // Opens `path`, which must still be the file `expected` describes (else
    // false with errno ESTALE: it was replaced meanwhile); false with errno
    // set when it cannot be opened or locked.
    bool open(const char* path, const struct stat& expected) {
        fd_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return false;
        struct stat st;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fstat(fd_, &st) != 0) return drop();
        if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
            drop();
            errno = ESTALE;
            return false;
        }
        // Waits while another save writes the file in place; a signal ends
        // the wait (EINTR).
        if (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0 || ::fstat(fd_, &st) != 0) return drop();
        old_size_ = st.st_size;
        return true;
    }

    // The next `n` bytes of the new content. False with errno set.
    bool write(const char* data, size_t n) {
        if (!keep(pos_ + static_cast<off_t>(n))) return false;
        while (n > 0) {
            const ssize_t k = ::pwrite(fd_, data, n, pos_);
            if (k < 0) return false;
            pos_ += k;
            touched_ = pos_;
            data += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }

    // The new content ends here: cut to its length, on the disk, closed.
    // False with errno set; abandon() then puts the old content back.
    bool finish() {
        if (pos_ < old_size_) {
            if (!keep(old_size_)) return false;
            touched_ = old_size_;
            if (::ftruncate(fd_, pos_) != 0) return false;
        }
        return ::fsync(fd_) == 0 && close_checked(fd_);
    }

    // After a failure: the old content back (false when some of it could
    // not be written), the file closed.
    bool abandon() {
        if (fd_ < 0) return true;
        const int err = errno;
        bool back = true;
        const size_t end = std::min(kept_.size(), static_cast<size_t>(touched_));
        for (size_t done = 0; back && done < end;) {
            const ssize_t k = ::pwrite(fd_, kept_.data() + done, end - done,
                                       static_cast<off_t>(done));
            back = k > 0;
            done += k > 0 ? static_cast<size_t>(k) : 0;
        }
        back = ::ftruncate(fd_, old_size_) == 0 && back;
        ::close(fd_);
        fd_ = -1;
        errno = err;
        return back;
    }

private:
    // Reads the old content up to `end` (within its old length) into kept_.
    bool keep(off_t end) {
        if (end > old_size_) end = old_size_;
        while (static_cast<off_t>(kept_.size()) < end) {
            const size_t have = kept_.size();
            kept_.resize(static_cast<size_t>(end));
            const ssize_t k = ::pread(fd_, kept_.data() + have, kept_.size() - have,
                                      static_cast<off_t>(have));
            kept_.resize(have + (k > 0 ? static_cast<size_t>(k) : 0));
            if (k < 0) return false;
            if (k == 0) {  // cut by another meanwhile: what is gone is not ours to put back
                old_size_ = static_cast<off_t>(have);
                break;
            }
        }
        return true;
    }

    bool drop() {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        errno = err;
        return false;
    }

    int fd_ = -1;
    off_t pos_ = 0, old_size_ = 0;
    off_t touched_ = 0;  // what was overwritten (or cut) runs up to here
    std::string kept_;   // the old content from its start, as far as it may be overwritten
};

namespace {
// The number of writes the last save was given after its first failed one.
std::atomic<int32_t> writes_after_failure{0};
}  // namespace

// Saves a file for an export, appending to it or replacing it, so that a
// save that fails (a full disk, a write error, a failing close) leaves the
// file as it was, as far as the system allows, and reports why. The route:
// - a regular file, replaced or made: a new file written beside it (through
//   links: beside the file they lead to), readable by its owner only while
//   it is written, given the old one's owner and mode (a new one's: 0666
//   less the umask), synced and renamed over the old one, the folder synced
//   after: all or nothing;
// - in place where a new file cannot replace the old one or would cut its
//   links (a folder that refuses new files or, being sticky, renames; a
//   mounted file; other hard links; an owner the new file cannot be given):
//   as in_place_writer does;
// - an append to a regular file: a failure removes what it appended, unless
//   others wrote to the file since (then it stays, and the message says so);
// - a name that leads to an open descriptor (/dev/stdout, /dev/fd/N): written
//   at that descriptor, as an append;
// - what is no regular file (a device, a FIFO with a reader): written as it
//   stands; a FIFO without a reader fails at once.
// Usage: construct, write() or print() the content while ok(), then return
// finish(): 0, or 1 with the last error "<who>: cannot open <name> for
// writing: <why>" or "<who>: cannot write <name>: <why>". After a failure
// nothing more is written; a saver left unfinished undoes what it wrote.
class file_saver {
public:
    file_saver(const char* who, const char* name, bool append) : who_(who) {
        get_text(name_, name);
        writes_after_failure = 0;
        if (!name_[0])
            fail(stage::opening, 0);  // file_error says no name was given
        else if (const int fd = named_descriptor(name_); fd >= 0)
            at_descriptor(fd);
        else
            append ? start_append() : start();
    }
    ~file_saver() { undo(); }
    file_saver(const file_saver&) = delete;
    file_saver& operator=(const file_saver&) = delete;

    // False once a write failed: nothing more is written, so nothing more
    // need be formatted.
    bool ok() const { return !failed_; }

    void write(const char* data, size_t n) {
        if (failed_) return void(++writes_after_failure);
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
        if (failed_) return void(++writes_after_failure);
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
        if (flush()) {
            switch (route_) {
                case route::replace: replace(); break;
                case route::in_place:
                    if (!in_place_.finish()) fail(stage::writing, errno);
                    break;
                default: close_mine(); break;
            }
        }
        if (!failed_) {
            route_ = route::none;
            return 0;
        }
        const char* note = undo();
        if (stage_ == stage::opening)
            return file_error(who_, "cannot open ", name_, " for writing", err_, why_);
        char why[160];
        char text[64];
        std::snprintf(why, sizeof why, "%s%s", why_ ? why_ : strerror_r(err_, text, sizeof text),
                      note);
        return file_error(who_, "cannot write ", name_, "", 0, why);
    }

private:
    enum class route { none, replace, in_place, append, stream };
    enum class stage { opening, writing };
    static constexpr size_t buffer_size = 1 << 16;

    void start_append() {
        fd_ = open_for_writing(name_, O_APPEND | O_CREAT);
        if (fd_ < 0) return fail(stage::opening, errno);
        struct stat st;
        if (::fstat(fd_, &st) != 0) return fail(stage::opening, errno);
        route_ = S_ISREG(st.st_mode) ? route::append : route::stream;
    }

    // Writes at a copy of descriptor `n`, where its writer writes: at its
    // offset, or at the end when it appends.
    void at_descriptor(int n) {
        fd_ = ::fcntl(n, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return fail(stage::opening, errno);
        struct stat st;
        if (::fstat(fd_, &st) != 0) return fail(stage::opening, errno);
        route_ = S_ISREG(st.st_mode) ? route::append : route::stream;
    }

    // Chooses the route of a save that replaces what is there: opens the
    // name first to be refused as before (permissions, a FIFO without a
    // reader, a busy file), then finds the file it leads to. Another save
    // that replaces the file in between is no failure: it is looked at again.
    void start() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = open_for_writing(name_, 0);
            if (fd < 0) {
                if (errno != ENOENT || !follow_links(name_, target_))
                    return fail(stage::opening, errno);
                return write_beside(nullptr);
            }
            fd_ = fd;
            struct stat st;
            if (::fstat(fd_, &st) != 0) return fail(stage::opening, errno);
            if (!S_ISREG(st.st_mode)) return void(route_ = route::stream);
            ::close(fd_);
            fd_ = -1;
            if (!follow_links(name_, target_)) return fail(stage::opening, errno);
            struct stat there;
            if (::stat(target_.c_str(), &there) != 0 || there.st_dev != st.st_dev ||
                there.st_ino != st.st_ino)
                continue;
            old_ = st;
            has_old_ = true;
            if (st.st_nlink > 1 || mount_root(target_) || sticky_refuses(st))
                go_in_place();
            else
                write_beside(&old_);
            // Else the file there is another by now.
            if (route_ != route::none || failed_) return;
        }
        fail(stage::opening, 0, "another save replaced it each time it was opened");
    }

    // A new file to write in the folder of target_, renamed over it at the
    // end; with the owner and, once written, the mode of the file it
    // replaces (`old`), if any. Where the folder refuses new files, or the
    // new file cannot be given the old one's owner, the save goes in place.
    void write_beside(const struct stat* old) {
        const size_t slash = target_.rfind('/');
        const size_t at = slash == std::string::npos ? 0 : slash + 1;
        if (at == target_.size()) {  // a folder's name: "missing/" is not there
            struct stat st;
            return fail(stage::opening, ::stat(target_.c_str(), &st) == 0 ? EISDIR : errno);
        }
        // A name another save (another thread's, or one cut short) holds is
        // passed over.
        int fd = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%x.%x", static_cast<unsigned>(::getpid()),
                          attempt);
            // ".<name>.<suffix>": hidden, and within the 255 bytes of a folder entry.
            temp_.assign(target_, 0, at).append(".").append(target_, at, 200).append(suffix);
            fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST) break;
        }
        if (fd < 0) {
            const int err = errno;
            temp_.clear();
            if (old && (err == EACCES || err == EPERM)) return void(go_in_place());
            return fail(stage::opening, err);
        }
        struct stat st;
        if (old && ::fchown(fd, old->st_uid, old->st_gid) != 0 &&
            (::fstat(fd, &st) != 0 || st.st_uid != old->st_uid || st.st_gid != old->st_gid)) {
            ::close(fd);
            ::unlink(temp_.c_str());
            temp_.clear();
            return void(go_in_place());
        }
        fd_ = fd;
        mode_ = old ? old->st_mode & 07777 : new_file_mode();
        route_ = route::replace;
    }

    // The save of old_ (at target_) in place. False when it failed or when
    // the file there is another by now (then without a failure).
    bool go_in_place() {
        if (!in_place_.open(target_.c_str(), old_)) {
            if (errno != ESTALE) fail(stage::opening, errno);
            return false;
        }
        route_ = route::in_place;
        return true;
    }

    // A file that is the root of a mount (a single file bind-mounted, as
    // containers mount them) cannot be renamed over.
    static bool mount_root(const std::string& path) {
        struct statx sx;
        return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &sx) == 0 &&
               (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }

    // In a sticky folder only the file's owner, the folder's or the
    // privileged may rename over a file. (Where a rename is refused all the
    // same, the new file is copied in place.)
    bool sticky_refuses(const struct stat& file) const {
        struct stat st;
        const uid_t me = ::geteuid();
        return ::stat(folder_of(target_).c_str(), &st) == 0 && (st.st_mode & S_ISVTX) &&
               me != 0 && me != file.st_uid && me != st.st_uid;
    }

    // The new file, written: its mode, on the disk, renamed over the old one
    // and the rename on the disk too. Where the rename is refused all the
    // same (a mount, a sticky folder), its content goes in place.
    void replace() {
        // Its mode last, so that it is readable by its owner only until it
        // is whole and on the disk.
        if (::fsync(fd_) != 0 || ::fchmod(fd_, mode_) != 0) return fail(stage::writing, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return fail(stage::writing, errno);
        if (::rename(temp_.c_str(), target_.c_str()) == 0) {
            temp_.clear();
            return sync_folder(target_);
        }
        const int err = errno;
        if (!has_old_ || (err != EBUSY && err != EXDEV && err != EPERM && err != EACCES))
            return fail(stage::writing, err);
        fd_ = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) return fail(stage::writing, errno);
        if (!go_in_place())
            return fail(stage::writing, 0, "another save replaced it meanwhile");
        for (;;) {
            char chunk[1 << 14];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 || (n > 0 && !in_place_.write(chunk, static_cast<size_t>(n))))
                return fail(stage::writing, errno);
            if (n == 0) break;
        }
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
        temp_.clear();
        if (!in_place_.finish()) fail(stage::writing, errno);
    }

    // Closes the file appended to (or written as it stands).
    void close_mine() {
        if (!close_checked(fd_)) fail(stage::writing, errno);
    }

    bool flush() {
        if (failed_) return false;
        const bool done = used_ == 0 || (route_ == route::in_place
                                             ? in_place_.write(buffer_.get(), used_)
                                             : write_all(fd_, buffer_.get(), used_,
                                                         route_ == route::append ? &mine_ : nullptr));
        if (!done) fail(stage::writing, errno);
        used_ = 0;
        return done;
    }

    // Records the first failure, the one reported.
    void fail(stage at, int err, const char* why = nullptr) {
        if (failed_) return;
        failed_ = true;
        stage_ = at;
        err_ = err;
        why_ = why;
    }

    // Undoes what an unfinished save wrote: the new file goes, what was
    // appended is removed, what was overwritten is put back. What to add to
    // the message about it: "" when all is as it was.
    const char* undo() {
        const char* note = "";
        if (route_ == route::in_place && !in_place_.abandon())
            note = "; its old content could not all be put back";
        if (route_ == route::append && fd_ >= 0 && !mine_.remove(fd_)) note = appended_stays;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        route_ = route::none;
        return note;
    }

    const char* who_;
    char name_[513];      // the name as given (a 512-character field)
    std::string target_;  // where it leads through links: the file replaced or made
    std::string temp_;    // the new file while it is written
    struct stat old_ {};  // the file replaced, if has_old_
    bool has_old_ = false;
    mode_t mode_ = 0;     // the new file's, once written
    int fd_ = -1;
    route route_ = route::none;
    appended mine_;       // what an append wrote
    in_place_writer in_place_;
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

// Standin_WritesAfterFailure(): the number of writes (and prints) the last
// save was given after its first failed one: the stand-ins stop formatting
// their content there.
STANDIN_EXPORT int32_t Standin_WritesAfterFailure() { return standin::writes_after_failure; }
