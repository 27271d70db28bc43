// Whole-file reading and writing of the layer.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/process_facts.h"

namespace tk {

namespace {

// The working file of a write is the target's name, this, and six letters or digits.
constexpr std::string_view kWorkingInfix = ".tekavo-save.";
constexpr size_t kWorkingRandomLength = 6;
// An old file from this size on is let go of beside the caller after it was replaced.
constexpr off_t kLetGoAsideBytes = off_t{64} << 20;
// Links followed before a chain counts as endless (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file the user made read-only, or took every permission from, stays as the user left it: the
// rename beside it would replace it all the same, since that needs only the folder's permission.
bool UserMayWrite(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string KindRefusal(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

bool IsWorkingFileName(std::string_view name, std::string_view fileName) {
    if (name.size() <= kWorkingInfix.size() + kWorkingRandomLength) return false;
    std::string_view stem = name.substr(0, name.size() - kWorkingRandomLength);
    if (!stem.ends_with(kWorkingInfix)) return false;
    stem.remove_suffix(kWorkingInfix.size());
    if (stem.empty() || (!fileName.empty() && stem != fileName)) return false;
    for (char c : name.substr(name.size() - kWorkingRandomLength)) {
        if (!g_ascii_isalnum(c)) return false;
    }
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes what produce makes to a new working file beside target (of the fixed name when
// workingSuffix is given), flushes it and renames it over target.
bool WriteBesideAndRename(const std::string& path, const std::function<void(ByteWriter&)>& produce,
                          const std::string_view* workingSuffix, std::string* error) {
    if (path.empty()) {
        SetError(error, "no file name");
        return false;
    }
    std::string target;
    if (std::string refusal = WriteRefusal(path, &target); !refusal.empty()) {
        SetError(error, refusal);
        return false;
    }
    struct stat st;
    const bool existed = stat(target.c_str(), &st) == 0;
    const mode_t mode = existed ? (st.st_mode & 07777) : 0666;
    std::string work;
    int fd = -1;
    if (workingSuffix) {
        work = target + std::string(*workingSuffix);
        ::unlink(work.c_str());  // a left-over working file (or a link put in its place) goes
        fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } else {
        RemoveWriteLeftovers(FolderOf(target), FileNameOf(target), ProgramStartTimeNs());
        work = target + std::string(kWorkingInfix) + std::string(kWorkingRandomLength, 'X');
        fd = g_mkstemp_full(work.data(), O_WRONLY | O_CLOEXEC, static_cast<int>(mode));
    }
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    // An existing file keeps its bits exactly; the umask shaped only new files.
    bool ok = !existed || ::fchmod(fd, mode) == 0;
    int savedErrno = errno;
    if (ok) {
        // The reason of a refused write, before the producer's own work changes errno.
        ByteWriter writer([fd, &savedErrno](std::string_view bytes) {
            if (WriteAll(fd, bytes)) return true;
            savedErrno = errno;
            return false;
        });
        produce(writer);
        ok = writer.Finish();
    }
    if (ok) {
        ok = ::fsync(fd) == 0;
        savedErrno = errno;
    }
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        // The rename frees a large old file's blocks, a fifth of a second for 400 MB on ext4:
        // the old file is held open across it and let go on a thread of its own, so the caller
        // (a window) does not wait for the file system's bookkeeping.
        const int old = existed && st.st_size >= kLetGoAsideBytes
                            ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)
                            : -1;
        ok = std::rename(work.c_str(), target.c_str()) == 0;
        savedErrno = errno;
        if (old >= 0) {
            try {
                std::thread([old] { ::close(old); }).detach();
            } catch (const std::system_error&) {
                ::close(old);  // no thread to be had: the caller waits after all
            }
        }
    }
    if (!ok) {
        ::unlink(work.c_str());
        SetError(error, std::strerror(savedErrno));
    }
    return ok;
}

}  // namespace

std::string WriteRefusal(const std::string& path, std::string* target) {
    std::string at = path;
    for (int hops = 0;; ++hops) {
        if (target) *target = at;
        struct stat st;
        // Nothing there yet (or a folder on the way that cannot be searched): the write itself
        // tells whether it can be made.
        if (lstat(at.c_str(), &st) != 0) return "";
        if (S_ISREG(st.st_mode)) return UserMayWrite(at, st) ? "" : kReadOnly;
        if (!S_ISLNK(st.st_mode)) return KindRefusal(st.st_mode);
        if (hops == kMaxLinkHops) return "its links do not end";
        gchar* link = g_file_read_link(at.c_str(), nullptr);
        if (!link) return "its link cannot be read";
        std::string next = link;
        g_free(link);
        at = !next.empty() && next[0] == '/' ? next : FolderOf(at) + "/" + next;
    }
}

namespace {

std::function<void(ByteWriter&)> Whole(std::string_view data) {
    return [data](ByteWriter& out) { out.Append(data); };
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view data, std::string* error) {
    return WriteBesideAndRename(path, Whole(data), nullptr, error);
}

bool WriteWholeFileFrom(const std::string& path, const std::function<void(ByteWriter&)>& produce,
                        std::string* error) {
    return WriteBesideAndRename(path, produce, nullptr, error);
}

bool WriteWholeFileVia(const std::string& path, std::string_view data,
                       std::string_view workingSuffix, std::string* error) {
    return WriteBesideAndRename(path, Whole(data), &workingSuffix, error);
}

int RemoveWriteLeftovers(const std::string& folder, std::string_view fileName, int64_t notAfterNs) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    const uid_t user = geteuid();
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!IsWorkingFileName(entry->d_name, fileName)) continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != user) {
            continue;
        }
        const int64_t changed =
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        if (changed >= notAfterNs) continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

namespace {

std::function<void()> g_whileReading;

// Opens path for reading (not blocking on open: a named pipe without a writer would wait for
// ever) and checks the opened file: a regular file, of this user when ownOnly. -1 on refusal.
int OpenChecked(const std::string& path, int extraFlags, bool ownOnly, struct stat& st,
                std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Pipes, devices and folders have no whole contents: /dev/zero would never end.
        SetError(error, "not a regular file");
        close(fd);
        return -1;
    }
    if (ownOnly && st.st_uid != geteuid()) {
        SetError(error, "not a file of this user");
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadChecked(const std::string& path, int extraFlags, bool ownOnly, std::string& data,
                 std::string* error, uint64_t maxBytes) {
    data.clear();
    struct stat st;
    const int fd = OpenChecked(path, extraFlags, ownOnly, st, error);
    if (fd < 0) return false;
    // The file is read to the size it has now: one that grows meanwhile (a live log) would
    // otherwise be read without end, and the string would double past what was found.
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > maxBytes || size > data.max_size()) {
        SetError(error, kTooLarge);
        close(fd);
        return false;
    }
    data.resize(static_cast<size_t>(size));
    size_t got = 0;
    if (g_whileReading) g_whileReading();
    while (got < data.size()) {
        ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(error, std::strerror(errno));
            close(fd);
            data.clear();
            return false;
        }
        if (n == 0) break;  // cut short meanwhile: what it still held
        got += static_cast<size_t>(n);
        if (g_whileReading) g_whileReading();
    }
    data.resize(got);
    close(fd);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& data, std::string* error,
                   uint64_t maxBytes) {
    return ReadChecked(path, 0, false, data, error, maxBytes);
}

int OpenOwnRegularFile(const std::string& path, std::string* error) {
    struct stat st;
    return OpenChecked(path, O_NOFOLLOW, true, st, error);
}

bool ReadOwnRegularFile(const std::string& path, std::string& data, std::string* error,
                        uint64_t maxBytes) {
    return ReadChecked(path, O_NOFOLLOW, true, data, error, maxBytes);
}

bool WriteWholeFileAt(int dirFd, const std::string& name, std::string_view data, unsigned mode,
                      std::string* error) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string work;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        work = name + std::string(kWorkingInfix);
        for (size_t i = 0; i < kWorkingRandomLength; ++i) {
            work += kLetters[g_random_int_range(0, sizeof kLetters - 1)];
        }
        fd =
            openat(dirFd, work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    bool ok =
        WriteAll(fd, data) && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        savedErrno = errno;
        ok = false;
    }
    if (ok && renameat(dirFd, work.c_str(), dirFd, name.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        unlinkat(dirFd, work.c_str(), 0);
        SetError(error, std::strerror(savedErrno));
    }
    return ok;
}

namespace testing {

void SetWhileReadingHook(std::function<void()> hook) { g_whileReading = std::move(hook); }

}  // namespace testing

}  // namespace tk
