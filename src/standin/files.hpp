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
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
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

// A descriptor of ours, closed when it goes (keeping errno).
class owned_fd {
public:
    owned_fd() = default;
    explicit owned_fd(int fd) : fd_(fd) {}
    owned_fd(owned_fd&& o) noexcept : fd_(o.release()) {}
    owned_fd& operator=(owned_fd&& o) noexcept {
        reset(o.release());
        return *this;
    }
    ~owned_fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            const int err = errno;
            ::close(fd_);
            errno = err;
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// "/proc/self/fd/<fd>": a name for what `fd` has open, for calls that take
// only names. (No std::to_string in the stand-ins: its digit table is a
// symbol each one would export, and one that resolved another's would keep
// that one loaded.)
inline std::string fd_name(int fd) {
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    return name;
}

// Opens `path` (relative to the folder open at `dir`) to write (O_WRONLY and
// `flags`) without waiting for a FIFO's reader: with none, it fails at once
// (ENXIO). Writes then wait as usual. A descriptor, or -1 with errno set.
inline int open_for_writing(int dir, const char* path, int flags) {
    const int fd = ::openat(dir, path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        // A folder's name ("missing/") is no file to make, and the system
        // says EISDIR of it whether the folder is there or not: when it is
        // not, stat says why.
        const int err = errno;
        struct stat st;
        if (err == EISDIR && (flags & O_CREAT) && ::fstatat(dir, path, &st, 0) != 0) return -1;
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

inline int open_for_writing(const char* path, int flags) {
    return open_for_writing(AT_FDCWD, path, flags);
}

// Locks the whole file open at `fd` to write, through its open file (so that
// the lock goes with it, and not with the process: a child forked meanwhile
// holds no lock of its own), waiting at most `ms` milliseconds while another
// writer holds a lock on it: callers may hold the interpreter lock, and a
// lock that another keeps (a child that inherited the descriptor, say) must
// not hold them for good. A signal ends the wait (EINTR). False with errno
// set: EAGAIN when the file stayed locked all that time. Where the file
// system takes no locks (ENOLCK: a network one without its lock service),
// true: writers there do not take turns, as they never did.
inline bool lock_within(int fd, int ms) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Tries at most a millisecond apart: the kernel queues no one who
    // tries, so a writer that saves again at once would win every turn
    // against one that looks less often.
    long long waited = 0, step = 250'000;  // nanoseconds
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno == ENOLCK) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        if (waited >= ms * 1'000'000LL) {
            errno = EAGAIN;
            return false;
        }
        const timespec pause{0, static_cast<long>(step)};
        if (::nanosleep(&pause, nullptr) != 0) return false;
        waited += step;
        step = std::min(step * 2, 1'000'000LL);
    }
}

// Lets go of the lock lock_within took through `fd`'s open file, wherever
// else that open file is (a forked child's copy of the descriptor).
inline void unlock(int fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    const int err = errno;
    ::fcntl(fd, F_OFD_SETLK, &lock);
    errno = err;
}

// What a failed append says of the bytes it had written, when they stay.
inline constexpr const char* appended_stays =
    "; what it appended stays, as others wrote to the file since";
inline constexpr const char* appended_locked =
    "; what it appended stays, as another writer holds a lock on the file";
inline constexpr const char* appended_kept = "; what it appended could not all be taken back";

// The bytes one writer wrote at a descriptor of a regular file that others
// may write at as well (a log, a shared output): where they lie, and what
// they overwrote (a descriptor that does not append may be anywhere in the
// file), so that a failure can take them back and nothing else.
class appended {
public:
    // Before `fd` takes `n` more bytes at its offset (the end, for O_APPEND):
    // what they overwrite kept. False with errno set.
    bool before(int fd, size_t n) {
        if (!any_) {
            const int flags = ::fcntl(fd, F_GETFL);
            struct stat st;
            if (flags < 0 || ::fstat(fd, &st) != 0) return false;
            appends_ = flags & O_APPEND;
            readable_ = (flags & O_ACCMODE) != O_WRONLY;
            old_size_ = st.st_size;
        }
        if (appends_ || unkept_) return true;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0) return false;
        if (!any_) start_ = at;
        const off_t end = std::min(at + static_cast<off_t>(n), old_size_);
        if (at != (any_ ? end_ : start_) || start_ + static_cast<off_t>(kept_.size()) >= end)
            return true;  // (another moved the offset: nothing will be put back)
        if (!readable_ && reader_.get() < 0) {
            reader_.reset(::open(fd_name(fd).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
            if (reader_.get() < 0) {
                if (errno != EACCES && errno != EPERM) return false;
                // A file its writer may not read: written as before, and
                // what is overwritten cannot be put back on a failure.
                unkept_ = true;
                return true;
            }
        }
        const size_t have = kept_.size();
        kept_.resize(static_cast<size_t>(end - start_));
        const ssize_t k = ::pread(readable_ ? fd : reader_.get(), kept_.data() + have,
                                  kept_.size() - have, start_ + static_cast<off_t>(have));
        kept_.resize(have + (k > 0 ? static_cast<size_t>(k) : 0));
        return k >= 0;
    }

    // After `fd` took `n` more bytes at its offset (the end, for O_APPEND).
    void wrote(int fd, size_t n) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        const off_t start = end - static_cast<off_t>(n);
        if (end < 0 || (any_ && start != end_) || (!any_ && !appends_ && start != start_))
            others_ = true;  // another's bytes among ours
        if (!any_) start_ = start;
        any_ = true;
        end_ = end;
    }

    // Takes them back where the file still ends with them (or, where they
    // overwrote, still holds them where they were written) and nothing else
    // lies among them: what they overwrote put back, what they added cut
    // away, and the offset where it was. "", or what to add to the message
    // about them when they stay. The check and the cut are two steps: a
    // writer that writes between them loses what it wrote, unless it holds
    // a lock on the file while it writes (a lock of the system's record
    // locks, as mail delivery takes), which the cut waits for a moment and
    // else leaves the bytes.
    const char* remove(int fd) const {
        if (!any_) return "";
        if (others_) return appended_stays;
        const bool locked = lock_within(fd, 1000);
        if (!locked && (errno == EAGAIN || errno == EINTR))
            return errno == EAGAIN ? appended_locked : appended_kept;
        struct stat st;
        const char* note = "";
        if (::fstat(fd, &st) != 0 || st.st_size != std::max(old_size_, end_) ||
            (!appends_ && ::lseek(fd, 0, SEEK_CUR) != end_))
            note = appended_stays;
        else if (unkept_ || !put_back(fd) ||
                 (end_ > old_size_ && ::ftruncate(fd, std::max(start_, old_size_)) != 0))
            note = appended_kept;
        else if (!appends_)
            ::lseek(fd, start_, SEEK_SET);
        if (locked) unlock(fd);
        return note;
    }

private:
    bool put_back(int fd) const {
        for (size_t done = 0; done < kept_.size();) {
            const ssize_t k = ::pwrite(fd, kept_.data() + done, kept_.size() - done,
                                       start_ + static_cast<off_t>(done));
            if (k <= 0) return false;
            done += static_cast<size_t>(k);
        }
        return true;
    }

    bool any_ = false, others_ = false;
    bool appends_ = true, readable_ = true, unkept_ = false;
    off_t start_ = 0, end_ = 0, old_size_ = 0;
    std::string kept_;  // what was there from start_ on, as far as they overwrote it
    owned_fd reader_;   // to read what they overwrite through, where `fd` may only write
};

// Writes all `n` bytes, telling `mine` of each write when given; false with
// errno set when the system takes no more. A signal that comes while a write
// waits (on a FIFO whose reader does not read, say) ends it with EINTR, as
// it ended a stdio write: Ctrl-C can stop a save that would otherwise wait
// for ever.
inline bool write_all(int fd, const char* data, size_t n, appended* mine = nullptr) {
    while (n > 0) {
        if (mine && !mine->before(fd, n)) return false;
        const ssize_t k = ::write(fd, data, n);
        if (k < 0) return false;
        if (mine) mine->wrote(fd, static_cast<size_t>(k));
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Whether the system would follow the link described by `link` in the
// folder open at `folder` for this process: in a sticky folder that everyone
// may write (as /tmp), only a link of its follower's or of the folder's
// owner, so that another user's link there cannot lead a save elsewhere
// (fs.protected_symlinks; a save keeps the rule where the system is not set
// to). False with errno set.
inline bool may_follow(int folder, const struct stat& link) {
    struct stat st;
    if (::fstat(folder, &st) != 0) return false;
    if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) ||
        link.st_uid == ::geteuid() || link.st_uid == st.st_uid)
        return true;
    errno = EACCES;
    return false;
}

// Replaces `at`, the name of a symbolic link, by where the link leads: 1;
// 0 when `at` is no link or nothing is there (errno ENOENT); -1 with errno
// set when it cannot be looked at or read, or may not be followed.
inline int step_through_link(std::string& at) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISLNK(st.st_mode)) return 0;
    const size_t folder_end = at.rfind('/');
    const owned_fd folder(::open(folder_end == at.npos ? "." : at.substr(0, folder_end + 1).c_str(),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || !may_follow(folder.get(), st)) return -1;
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

// Whether `folder` is, however it is spelt, a folder of this process's
// descriptors: /proc/<pid>/fd, or a thread's /proc/<pid>/task/<tid>/fd
// (where /dev/fd, /proc/self/fd and /proc/thread-self/fd lead).
inline bool descriptors_folder(const std::string& folder) {
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return false;
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/%d", static_cast<int>(::getpid()));
    std::string_view at = real;
    if (!at.starts_with(proc)) return false;
    at.remove_prefix(std::strlen(proc));
    if (at == "/fd") return true;
    if (!at.starts_with("/task/") || !at.ends_with("/fd") || at.size() <= 9) return false;
    return at.substr(6, at.size() - 9).find_first_not_of("0123456789") == at.npos;
}

// The descriptor that `path` names, directly or through links, as the
// shell's /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N do, however
// they are spelt (//dev/fd/1, fd/1 from /dev, /proc/self/task/<tid>/fd/1);
// -1 for any other name. (The links of /proc/self/fd lead to the file the
// descriptor has open, which a save must not replace: its writer goes on
// writing at the descriptor.)
inline int named_descriptor(const char* path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        const size_t slash = at.rfind('/');
        const std::string_view n = slash == at.npos ? std::string_view(at)
                                                    : std::string_view(at).substr(slash + 1);
        if (!n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == n.npos &&
            descriptors_folder(slash == at.npos ? "." : at.substr(0, slash + 1)))
            return static_cast<int>(std::strtol(std::string(n).c_str(), nullptr, 10));
        if (step_through_link(at) != 1) return -1;
    }
    return -1;
}

// A file's place: its folder, open (so that it stays the one found, whatever
// happens to the names that led to it or to the current directory), and its
// name there.
struct place {
    owned_fd folder;
    std::string name;
};

// The place of `path`, relative to the folder open at `dir`: false with
// errno set when its folder cannot be opened.
inline bool place_of(int dir, const std::string& path, place& out) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == path.npos ? "." : path.substr(0, slash + 1);
    out.folder.reset(::openat(dir, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (out.folder.get() < 0) return false;
    out.name = slash == path.npos ? path : path.substr(slash + 1);
    return true;
}

// Where `from` leads through the symbolic links of its last component, as
// the system would follow them: the place of the file a save replaces or
// makes there, so that every link keeps pointing where it did. False with
// errno set when a link may not be followed (EACCES), cannot be read or they
// go round (ELOOP), or it leads to a folder's name (EISDIR); a place where
// nothing is yet is a file to make.
inline bool follow_links(const place& from, place& out) {
    out.folder.reset(::fcntl(from.folder.get(), F_DUPFD_CLOEXEC, 0));
    if (out.folder.get() < 0) return false;
    out.name = from.name;
    for (int hops = 0; hops < 40; ++hops) {
        if (out.name.empty()) {
            errno = EISDIR;
            return false;
        }
        struct stat st;
        if (::fstatat(out.folder.get(), out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        if (!may_follow(out.folder.get(), st)) return false;
        char link[4096];
        const ssize_t n = ::readlinkat(out.folder.get(), out.name.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (n == 0 || static_cast<size_t>(n) == sizeof link) {
            errno = n ? ENAMETOOLONG : ENOENT;
            return false;
        }
        place next;
        if (!place_of(link[0] == '/' ? AT_FDCWD : out.folder.get(),
                      std::string(link, static_cast<size_t>(n)), next))
            return false;
        out = std::move(next);
    }
    errno = ELOOP;
    return false;
}

// The mode a new file gets in the folder open at `folder` where open() makes
// it with 0666: its default access list's where it has one, else 0666 less
// the process's umask, read from /proc (umask() would change it for every
// thread while it reads it); 022 where /proc does not say.
inline mode_t new_file_mode(int folder) {
    // The list as the system keeps it: a version, then (tag, permissions, id)
    // entries of 8 bytes.
    std::vector<unsigned char> list(4096);
    ssize_t n = ::getxattr(fd_name(folder).c_str(), "system.posix_acl_default", list.data(),
                           list.size());
    if (n < 0 && errno == ERANGE) {
        n = ::getxattr(fd_name(folder).c_str(), "system.posix_acl_default", nullptr, 0);
        list.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0)
            n = ::getxattr(fd_name(folder).c_str(), "system.posix_acl_default", list.data(),
                           list.size());
    }
    if (n >= 4 && list[0] == 2) {
        unsigned owner = 0, group = 0, mask = 8, other = 0;  // mask 8: none
        for (ssize_t at = 4; at + 8 <= n; at += 8) {
            const unsigned tag = list[at] | list[at + 1] << 8, perm = list[at + 2] & 7;
            if (tag == 0x01) owner = perm;
            if (tag == 0x04) group = perm;
            if (tag == 0x10) mask = perm;
            if (tag == 0x20) other = perm;
        }
        return 0666 & (owner << 6 | (mask == 8 ? group : mask) << 3 | other);
    }
    mode_t umask = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[4096];
        const ssize_t k = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (k > 0) {
            text[k] = '\0';
            if (const char* at = std::strstr(text, "\nUmask:"))
                umask = static_cast<mode_t>(std::strtoul(at + 7, nullptr, 8)) & 0777;
        }
    }
    return 0666 & ~umask;
}

// Whether the regular file `file` is also mounted elsewhere (bind-mounted
// over another file, as containers mount them): a new file renamed over it
// would leave the mount showing the old one.
inline bool mounted_elsewhere(const struct stat& file) {
    owned_fd fd{::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)};
    if (fd.get() < 0) return false;
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd.get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    // "<id> <parent> <major>:<minor> <root> <mount point> ...", with spaces
    // and the like in names as \ooo.
    char device[48];
    std::snprintf(device, sizeof device, " %u:%u ", major(file.st_dev), minor(file.st_dev));
    for (size_t line = 0; line < text.size();) {
        size_t end = text.find('\n', line);
        if (end == text.npos) end = text.size();
        const std::string_view entry(text.data() + line, end - line);
        line = end + 1;
        const size_t dev = entry.find(device);
        if (dev == entry.npos || entry.substr(0, dev).find(' ') == entry.npos) continue;
        const size_t root = dev + std::strlen(device), point = entry.find(' ', root) + 1;
        if (point == 0) continue;
        std::string where;
        for (size_t k = point; k < entry.size() && entry[k] != ' '; ++k) {
            if (entry[k] == '\\' && k + 3 < entry.size()) {
                where += static_cast<char>(std::strtoul(std::string(entry.substr(k + 1, 3)).c_str(),
                                                        nullptr, 8));
                k += 3;
            } else {
                where += entry[k];
            }
        }
        struct stat st;
        if (::stat(where.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.st_dev &&
            st.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// The rename of a file in the folder open at `folder` on the disk, so that
// it survives a power loss: the folder synced; where it cannot be opened to
// be synced (its user may not read it) or its file system syncs no folders,
// the whole file system of `file`, the file renamed. False with errno set.
inline bool sync_rename(int folder, int file) {
    owned_fd dir{::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.get() >= 0) {
        if (::fsync(dir.get()) == 0) return true;
        if (errno != EINVAL) return false;
    }
    return ::syncfs(file) == 0;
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
// write overwrites is read and kept first, the file is synced and only then
// cut to its new length, so that the old tail past it never needs to be put
// back (once it is cut the new content stays: settled()), and a failure
// writes back what was kept and cuts away what was added. Saves of one file
// in place take turns (a lock on the open file, let go when the save ends,
// waited for a few seconds at most), so that two at once leave one whole
// version; a reader may meanwhile see a mix of old and new.
class in_place_writer {
public:
    // How long a save waits for another's lock on the file.
    static constexpr int lock_wait_ms = 5000;

    in_place_writer() = default;
    ~in_place_writer() { abandon(); }
    in_place_writer(const in_place_writer&) = delete;
    in_place_writer& operator=(const in_place_writer&) = delete;

    // Opens `name` in the folder open at `folder`, which must still be the
    // file `expected` describes (else false with errno ESTALE: it was
    // replaced meanwhile); false with errno set when it cannot be opened or
    // locked (EAGAIN: another kept it locked).
    bool open(int folder, const char* name, const struct stat& expected) {
        fd_ = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            if (errno == ELOOP) errno = ESTALE;  // a link there now
            return false;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) return drop();
        if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
            errno = ESTALE;
            return drop();
        }
        if (!lock_within(fd_, lock_wait_ms)) return drop();
        if (::fstat(fd_, &st) != 0) {
            unlock(fd_);
            return drop();
        }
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
            touched_ = std::max(touched_, pos_);
            data += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }

    // The new content ends here: on the disk, the file cut to its length,
    // closed. False with errno set; abandon() then puts the old content
    // back, unless settled().
    bool finish() {
        // Everything that can fail while the old tail is still there first:
        // the sync, and the close (through a copy of the descriptor, which
        // then cuts the file).
        const int spare = ::fsync(fd_) == 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
        if (spare < 0) return false;
        if (::close(std::exchange(fd_, spare)) != 0) return false;
        if (pos_ < old_size_) {
            if (::ftruncate(fd_, pos_) != 0) return false;
            settled_ = true;
            if (::fsync(fd_) != 0) return false;
        }
        unlock(fd_);
        ::close(std::exchange(fd_, -1));  // nothing left for it to report
        return true;
    }

    // Whether the new content stays whatever failed: the old tail is cut.
    bool settled() const { return settled_; }

    // After a failure: the old content back (false when some of it could
    // not be written), the lock let go, the file closed.
    bool abandon() {
        if (fd_ < 0) return true;
        const int err = errno;
        bool back = true;
        if (!settled_) {
            const off_t end = std::min(touched_, old_size_);
            for (off_t at = 0; back && at < end;) {
                const ssize_t k = ::pwrite(fd_, kept_.data() + at, static_cast<size_t>(end - at),
                                           at);
                back = k > 0;
                at += k > 0 ? k : 0;
            }
            if (touched_ > old_size_) back = ::ftruncate(fd_, old_size_) == 0 && back;
            ::fsync(fd_);  // as far as it goes: the failure may have been the disk's
        }
        unlock(fd_);
        ::close(fd_);
        fd_ = -1;
        errno = err;
        return back;
    }

private:
    // Reads the old content up to `end` (within its old length) into kept_.
    bool keep(off_t end) {
        end = std::min(end, old_size_);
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
    off_t touched_ = 0;  // what was written runs up to here
    bool settled_ = false;
    std::string kept_;   // the old content from its start, as far as it was overwritten
};

namespace {
// The number of writes the last save was given after its first failed one.
std::atomic<int32_t> writes_after_failure{0};
}  // namespace

// What a failed save says when the new content is in place all the same.
inline constexpr const char* may_not_last =
    "; the new content is in place but may not survive a power loss";

// Saves a file for an export, appending to it or replacing it, so that a
// save that fails (a full disk, a write error, a failing close) leaves the
// file as it was, as far as the system allows, and reports why. The name is
// looked up once: its folder is held open, so that a save ends where it
// began whatever happens to the current directory meanwhile. The route:
// - a regular file, replaced or made: a new file written beside it (through
//   links: beside the file they lead to, following them as the system would
//   in a sticky folder), readable by its owner only while it is written,
//   given the old one's owner, extended attributes (its access list among
//   them) and mode (a new one's: what open() would give it), synced and
//   renamed over the old one, the rename synced after: all or nothing, and
//   a save reported done survives a power loss (where the rename cannot be
//   made sure to, the save fails saying the new content is in place);
// - in place where a new file cannot replace the old one or would cut its
//   links (a folder that refuses new files or, being sticky, renames; a
//   mounted file; other hard links; an owner or attributes the new file
//   cannot be given): as in_place_writer does;
// - an append to a regular file: a failure removes what it appended, unless
//   others wrote to the file since (then it stays, and the message says so;
//   see appended::remove);
// - a name that leads to an open descriptor (/dev/stdout, /dev/fd/N): written
//   at that descriptor, where its writer writes, as an append (what it
//   overwrites, where the descriptor does not append, is put back);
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
                case route::in_place: finish_in_place(); break;
                default: close_mine(); break;
            }
        }
        if (!failed_) {
            route_ = route::none;
            return 0;
        }
        const char* note = undo();
        if (settled_) note = may_not_last;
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
        place given;
        if (!place_of(AT_FDCWD, name_, given)) return fail(stage::opening, errno);
        if (given.name.empty()) return fail(stage::opening, EISDIR);  // "folder/"
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Where the links lead, before anything is opened through them
            // (the system may be set to follow links a save does not).
            place at;
            if (!follow_links(given, at)) return fail(stage::opening, errno);
            owned_fd fd{open_for_writing(given.folder.get(), given.name.c_str(), 0)};
            if (fd.get() < 0) {
                if (errno != ENOENT) return fail(stage::opening, errno);
                folder_ = std::move(at.folder);
                base_ = std::move(at.name);
                return write_beside();
            }
            struct stat st;
            if (::fstat(fd.get(), &st) != 0) return fail(stage::opening, errno);
            if (!S_ISREG(st.st_mode)) {
                fd_ = fd.release();
                return void(route_ = route::stream);
            }
            struct stat there;
            if (::fstatat(at.folder.get(), at.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                there.st_dev != st.st_dev || there.st_ino != st.st_ino)
                continue;
            folder_ = std::move(at.folder);
            base_ = std::move(at.name);
            old_ = st;
            has_old_ = true;
            if (st.st_nlink > 1 || mount_root() || mounted_elsewhere(st) || sticky_refuses() ||
                !read_attributes(fd.get()))
                go_in_place();
            else
                write_beside();
            // Else the file there is another by now.
            if (route_ != route::none || failed_) return;
        }
        fail(stage::opening, 0, "another save replaced it each time it was opened");
    }

    // A new file to write in folder_, renamed over base_ at the end; with
    // the owner of the file it replaces (old_), if any, given its mode once
    // written. Where the folder refuses new files, or the new file cannot be
    // given the old one's owner, the save goes in place.
    void write_beside() {
        // A random name, made only where nothing is (another save's, or one
        // that another user made there to be in the way, is passed over).
        int fd = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
            unsigned long long r = 0;
            if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != sizeof r) {
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                r ^= static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                     static_cast<unsigned long long>(::getpid()) << 32 ^ attempt;
            }
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".%016llx", r);
            // ".<name>.<suffix>": hidden, and within the 255 bytes of a folder entry.
            temp_.clear();
            temp_.append(1, '.').append(base_, 0, 200).append(suffix);
            fd = ::openat(folder_.get(), temp_.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST) break;
        }
        if (fd < 0) {
            const int err = errno;
            temp_.clear();
            if (has_old_ && (err == EACCES || err == EPERM)) return void(go_in_place());
            return fail(stage::opening, err);
        }
        struct stat st;
        if (has_old_ && ::fchown(fd, old_.st_uid, old_.st_gid) != 0 &&
            (::fstat(fd, &st) != 0 || st.st_uid != old_.st_uid || st.st_gid != old_.st_gid)) {
            ::close(fd);
            ::unlinkat(folder_.get(), temp_.c_str(), 0);
            temp_.clear();
            return void(go_in_place());
        }
        fd_ = fd;
        mode_ = has_old_ ? old_.st_mode & 07777 : new_file_mode(folder_.get());
        route_ = route::replace;
    }

    // Reads the extended attributes of the old file (open at `fd`), which
    // the new file is to have. False when some cannot be read.
    bool read_attributes(int fd) {
        std::vector<char> names(1024);
        ssize_t n;
        while ((n = ::flistxattr(fd, names.data(), names.size())) < 0 && errno == ERANGE) {
            const ssize_t need = ::flistxattr(fd, nullptr, 0);
            if (need < 0) return false;
            names.resize(static_cast<size_t>(need) + 1);
        }
        if (n < 0) return errno == ENOTSUP;  // a file system without them
        for (const char* at = names.data(); at < names.data() + n; at += std::strlen(at) + 1) {
            std::string value(256, '\0');
            ssize_t k;
            while ((k = ::fgetxattr(fd, at, value.data(), value.size())) < 0 && errno == ERANGE) {
                const ssize_t need = ::fgetxattr(fd, at, nullptr, 0);
                if (need < 0) return false;
                value.resize(static_cast<size_t>(need) + 1);
            }
            if (k < 0) return false;
            value.resize(static_cast<size_t>(k));
            attributes_.emplace_back(at, std::move(value));
        }
        return true;
    }

    // Gives the new file the old one's attributes, and only those: an access
    // list it took from the folder's default goes, as the old file's allowed
    // what it allowed. False with errno set when one cannot be given.
    bool give_attributes() {
        static constexpr const char* acl = "system.posix_acl_access";
        bool had_acl = false;
        for (const auto& [name, value] : attributes_) {
            if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) return false;
            had_acl = had_acl || name == acl;
        }
        return had_acl || ::fremovexattr(fd_, acl) == 0 || errno == ENODATA || errno == ENOTSUP;
    }

    // The save of old_ (base_ in folder_) in place. False when it failed or
    // when the file there is another by now (then without a failure).
    bool go_in_place() {
        if (!in_place_.open(folder_.get(), base_.c_str(), old_)) {
            if (errno == EAGAIN)
                fail(stage::opening, 0, "another writer holds a lock on it");
            else if (errno != ESTALE)
                fail(stage::opening, errno);
            return false;
        }
        route_ = route::in_place;
        return true;
    }

    // A file that is the root of a mount (a single file bind-mounted, as
    // containers mount them) cannot be renamed over.
    bool mount_root() const {
        struct statx sx;
        return ::statx(folder_.get(), base_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS,
                       &sx) == 0 &&
               (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }

    // In a sticky folder only the file's owner, the folder's or the
    // privileged may rename over a file. (Where a rename is refused all the
    // same, the new file is copied in place.)
    bool sticky_refuses() const {
        struct stat st;
        const uid_t me = ::geteuid();
        return ::fstat(folder_.get(), &st) == 0 && (st.st_mode & S_ISVTX) && me != 0 &&
               me != old_.st_uid && me != st.st_uid;
    }

    // The new file, written: its attributes and mode, on the disk, renamed
    // over the old one and the rename on the disk too. Where the rename is
    // refused all the same (a mount, a sticky folder) or the attributes
    // cannot be given, its content goes in place.
    void replace() {
        if (has_old_ && !give_attributes()) return copy_in_place();
        // Its mode last, so that it is readable by its owner only until it
        // is whole.
        if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) return fail(stage::writing, errno);
        // Closed, the close checked, with a copy kept to sync the rename.
        owned_fd spare{::fcntl(fd_, F_DUPFD_CLOEXEC, 0)};
        if (spare.get() < 0) return fail(stage::writing, errno);
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) return fail(stage::writing, errno);
        if (::renameat(folder_.get(), temp_.c_str(), folder_.get(), base_.c_str()) == 0) {
            temp_.clear();
            route_ = route::none;
            if (!sync_rename(folder_.get(), spare.get())) {
                settled_ = true;
                fail(stage::writing, errno);
            }
            return;
        }
        const int err = errno;
        if (!has_old_ || (err != EBUSY && err != EXDEV && err != EPERM && err != EACCES))
            return fail(stage::writing, err);
        fd_ = spare.release();
        copy_in_place();
    }

    // The new file's content (open at fd_) written over the old file in
    // place, the new file removed.
    void copy_in_place() {
        if (!go_in_place()) return fail(stage::writing, 0, "another save replaced it meanwhile");
        char chunk[1 << 14];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
            if (n < 0 || (n > 0 && !in_place_.write(chunk, static_cast<size_t>(n))))
                return fail(stage::writing, errno);
            if (n == 0) break;
            at += n;
        }
        ::close(std::exchange(fd_, -1));
        ::unlinkat(folder_.get(), temp_.c_str(), 0);
        temp_.clear();
        finish_in_place();
    }

    void finish_in_place() {
        if (in_place_.finish()) return;
        settled_ = in_place_.settled();
        fail(stage::writing, errno);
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
        if (route_ == route::append && fd_ >= 0) note = mine_.remove(fd_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlinkat(folder_.get(), temp_.c_str(), 0);
        temp_.clear();
        route_ = route::none;
        return note;
    }

    const char* who_;
    char name_[513];      // the name as given (a 512-character field)
    owned_fd folder_;     // the folder of the file replaced or made...
    std::string base_;    // ... and its name there, where the name leads through links
    std::string temp_;    // the new file's name in folder_ while it is written
    struct stat old_ {};  // the file replaced, if has_old_
    bool has_old_ = false;
    std::vector<std::pair<std::string, std::string>> attributes_;  // old_'s extended ones
    mode_t mode_ = 0;     // the new file's, once written
    int fd_ = -1;
    route route_ = route::none;
    appended mine_;       // what an append wrote
    in_place_writer in_place_;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
    bool settled_ = false;  // the new content is in place all the same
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
