// The hand-over between the running program, its updater copy and the restarted program.
#include "update/patching.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

namespace {

constexpr int kAttempts = 6;
constexpr gulong kAttemptPauseUs = 500 * 1000;
// A hand-over file holds two paths.
constexpr uint64_t kMaxHandOverBytes = 2 * 4096 + 2;
// How long an ending process waits for its last log entries to reach the system log.
constexpr int64_t kEndFlushMs = 2000;
// The descriptor under which the updater copy gets the update folder it was started from: it
// reads the hand-over file and the download there, never by a path that leads through folders
// others may change.
constexpr int kHandedFolderFd = 3;

int g_updateDirectoryFd = -1;
std::string g_updateDirectoryPath;  // with trailing "/"; empty until opened
std::string g_updateParentFolder;   // the test's choice; empty: TemporaryParentFolder()
std::string g_programPath, g_programImage;
void (*g_stepHook)(const char* step) = nullptr;

void Step(const char* name) {
    if (g_stepHook) g_stepHook(name);
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The folder that holds the update folders, with a trailing "/"; empty when no folder that only
// this user may change serves.
std::string UpdateParentFolder() {
    return g_updateParentFolder.empty() ? TemporaryParentFolder() : g_updateParentFolder;
}

std::string DefaultUpdateDirectory() {
    std::string parent = UpdateParentFolder();
    if (parent.empty()) parent = PlatformTemporaryDirectory();  // only to name the files
    return parent + "halvik.update." + std::to_string(geteuid()) + "/";
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file name of a path without its folder, split at its last dot.
void SplitProgramFile(const std::string& path, std::string& base, std::string& extension) {
    const std::string file = FileNameOf(path);
    const size_t dot = file.rfind('.');
    base = dot == std::string::npos ? file : file.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

bool HoldsLineEnd(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

bool IsOwnRegularFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Copies everything from one descriptor to another.
bool CopyAll(int from, int to) {
    char buffer[65536];
    while (true) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || !WriteAll(to, std::string_view(buffer, static_cast<size_t>(n)))) return false;
    }
}

// The whole content of a regular file of this user of at most maxBytes, opened without following
// a link.
bool ReadOwnRegularFile(const std::string& path, std::string& data, std::string& error,
                        uint64_t maxBytes) {
    if (tk::ReadOwnRegularFile(path, data, &error, maxBytes)) return true;
    error = path + ": " + error;
    return false;
}

// Removes a file of this user of that name from the folder; anything else stays.
void RemoveOwnFileAt(int dirFd, const std::string& name) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnRegularFile(st)) {
        unlinkat(dirFd, name.c_str(), 0);
    }
}

void RemoveOwnFile(const std::string& path) {
    if (path.empty() || path[0] != '/') return;
    RemoveOwnFileAt(AT_FDCWD, path);
}

// Makes the file anew in the folder (an earlier file of ours of that name goes first) with the
// data and exactly the mode.
bool WriteInFolder(int dirFd, const std::string& name, std::string_view data, mode_t mode,
                   std::string& error) {
    RemoveOwnFileAt(dirFd, name);
    const int fd =
        openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Errno(name);
        return false;
    }
    struct stat st;
    bool ok = WriteAll(fd, data) && fchmod(fd, mode) == 0 && fsync(fd) == 0 &&
              fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == data.size();
    if (!ok) error = Errno(name);
    if (close(fd) != 0 && ok) {
        error = Errno(name);
        ok = false;
    }
    if (!ok) unlinkat(dirFd, name.c_str(), 0);
    return ok;
}

// Starts the file of that name in the folder, with shownPath as its argv[0], through a second
// child so that it runs on by itself after this process has ended. The file that runs is the
// one in the opened folder, whatever now holds the folder's name. False with the system's reason
// when it cannot be started (a folder mounted noexec, a file that is no program).
bool StartInFolder(int dirFd, const std::string& name, const std::string& shownPath,
                   std::string& error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = Errno("pipe");
        return false;
    }
    char* argv[] = {const_cast<char*>(shownPath.c_str()), nullptr};
    const char* file = name.c_str();
    const pid_t child = fork();
    if (child < 0) {
        error = Errno("fork");
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only calls that are safe after a fork from here on.
        close(report[0]);
        const pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setsid();
#ifdef SYS_close_range
        // No descriptor of this process reaches the updater (4: CLOSE_RANGE_CLOEXEC)...
        syscall(SYS_close_range, 3u, ~0u, 4u);
#endif
        // ... but the folder, under the number the updater looks for.
        int reportFd = report[1];
        if (reportFd == kHandedFolderFd) reportFd = fcntl(reportFd, F_DUPFD_CLOEXEC, 4);
        const bool handed = dirFd == kHandedFolderFd
                                ? fcntl(dirFd, F_SETFD, 0) == 0
                                : dup2(dirFd, kHandedFolderFd) == kHandedFolderFd;
        if (reportFd >= 0 && handed) {
            syscall(SYS_execveat, dirFd, file, argv, environ, AT_SYMLINK_NOFOLLOW);
        }
        const int reason = errno;
        if (write(reportFd, &reason, sizeof reason) < 0) _exit(126);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int reason = 0;
    ssize_t n;
    do {
        n = read(report[0], &reason, sizeof reason);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "no process could be made for the updater copy";
        return false;
    }
    if (n == static_cast<ssize_t>(sizeof reason)) {
        error = "the updater copy " + shownPath + " could not be started: " + std::strerror(reason);
        return false;
    }
    return true;
}

// The path of a file in an open folder that the system resolves through the descriptor itself.
std::string InFolder(int dirFd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

// The update folder handed over to this process when it is an updater copy started by
// StartInFolder: a private folder of this user that holds the running image under the program's
// own name. -1 for any other start.
int HandedOverFolder(const std::string& self) {
    struct stat folder, copy, image;
    if (fstat(kHandedFolderFd, &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != geteuid() || (folder.st_mode & 077) != 0 ||
        fstatat(kHandedFolderFd, FileNameOf(self).c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
        stat(RunningProgramImage().c_str(), &image) != 0 || copy.st_dev != image.st_dev ||
        copy.st_ino != image.st_ino) {
        return -1;
    }
    return kHandedFolderFd;
}

// Installs the new build over the target: the updater role. The download is the file of its name
// in the folder that was handed over, the bytes the update check verified and saved there, and
// is removed from it afterwards with the hand-over file. Does not return.
[[noreturn]] void InstallUpdate(int folder, const std::string& handOver,
                                const std::string& content) {
    const size_t first = content.find('\n');
    const size_t second = first == std::string::npos ? first : content.find('\n', first + 1);
    const std::string download = FileNameOf(content.substr(0, first));
    const std::string target =
        first == std::string::npos
            ? std::string()
            : content.substr(first + 1,
                             second == std::string::npos ? std::string::npos : second - first - 1);
    std::string reason;
    bool installed = false;
    for (int attempt = 0; attempt < kAttempts && !installed; ++attempt) {
        installed = InstallNewBuild(InFolder(folder, download), target, &reason);
        if (!installed) g_usleep(kAttemptPauseUs);
    }
    RemoveOwnFileAt(folder, handOver);
    RemoveOwnFileAt(folder, download);
    close(folder);
    if (installed) {
        g_setenv("PATCH_COMPLETED", target.c_str(), TRUE);
    } else {
        LogWarning("Couldn't install the update over \"" + target + "\": " + reason);
    }
    // The immediate end skips the finalizers: the per-process directory goes here.
    CleanUpTemporaryDirectory4HalvikPbi();
    if (!target.empty()) tk::RunProgram({target}, "", 0);
    FlushSystemLog(kEndFlushMs);
    tk::ImmediateEnd(0);
}

// The private update folders of this user in the temporary folder: the usual name and those of
// a unique name that served when someone else held it.
std::vector<std::string> OwnUpdateFolders() {
    const std::string parent = UpdateParentFolder();
    if (parent.empty()) return {};
    const std::string usual = DefaultUpdateDirectory();
    const std::string prefix = FileNameOf(usual.substr(0, usual.size() - 1)) + ".";
    std::vector<std::string> folders = {usual};
    if (DIR* dir = opendir(parent.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
                folders.push_back(parent + name + "/");
            }
        }
        closedir(dir);
    }
    return folders;
}

// Removes what an interrupted or finished update of the program at this path left: the file an
// install writes beside it, and the download, the hand-over file and the updater copy in each
// update folder of ours. Only this user's regular files of exactly these names go.
void RemoveLeftOvers(const std::string& self) {
    RemoveOwnFile(InstallFileBeside(self));
    const std::string usual = DefaultUpdateDirectory();
    for (const std::string& folder : OwnUpdateFolders()) {
        // A link of a folder's name (to some other private folder of ours) is never followed.
        const int dirFd = OpenDirectoryWithoutLinks(folder);
        if (dirFd < 0) continue;
        struct stat st;
        // Nothing in a folder that someone else could have written is touched.
        if (fstat(dirFd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0) {
            const UpdateFiles files = UpdateFilesFor(self);
            RemoveOwnFileAt(dirFd, FileNameOf(files.download));
            RemoveOwnFileAt(dirFd, FileNameOf(files.handOver));
            const std::string copy = FileNameOf(files.updaterCopy);
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                struct stat file;
                if (fstatat(dirFd, copy.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !IsOwnRegularFile(file) || unlinkat(dirFd, copy.c_str(), 0) == 0) {
                    break;
                }
                g_usleep(kAttemptPauseUs);
            }
            // A folder of a unique name goes when nothing else is in it.
            if (folder != usual) {
                unlinkat(AT_FDCWD, folder.substr(0, folder.size() - 1).c_str(), AT_REMOVEDIR);
            }
        }
        close(dirFd);
    }
}

}  // namespace

std::string UpdateDirectory() {
    return g_updateDirectoryPath.empty() ? DefaultUpdateDirectory() : g_updateDirectoryPath;
}

int OpenUpdateDirectory(std::string* error) {
    if (g_updateDirectoryFd >= 0) return g_updateDirectoryFd;
    // Never in a folder where others may rename it and put theirs in its place.
    const std::string path =
        UpdateParentFolder().empty()
            ? std::string()
            : MakePrivateDirectoryBeside(DefaultUpdateDirectory(), "Update folder");
    if (path.empty()) {
        SetError(error, "no private update folder can be made in " + PlatformTemporaryDirectory());
        return -1;
    }
    const int fd = OpenDirectoryWithoutLinks(path);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        if (fd >= 0) close(fd);
        SetError(error, path + " is no longer a private folder of this user");
        return -1;
    }
    g_updateDirectoryFd = fd;
    g_updateDirectoryPath = path + "/";
    return fd;
}

UpdateFiles UpdateFilesFor(const std::string& executablePath) {
    std::string base, extension;
    SplitProgramFile(executablePath, base, extension);
    std::string suffix = "_updater." + extension;
    while (!suffix.empty() && suffix.back() == '.') suffix.pop_back();
    const std::string dir = UpdateDirectory();
    return {dir + base + "_updater.bin", dir + base + suffix, dir + base + "_updater.dat"};
}

std::string HandOverFileOfUpdater(const std::string& executablePath) {
    std::string base, extension;
    SplitProgramFile(executablePath, base, extension);
    const std::string ending = "_updater";
    if (base.size() < ending.size() ||
        base.compare(base.size() - ending.size(), ending.size(), ending) != 0) {
        return {};
    }
    return FolderOf(executablePath) + base + ".dat";
}

std::string RunningProgramPath() {
    return g_programPath.empty() ? tk::ProgramFilename() : g_programPath;
}

std::string RunningProgramImage() {
    return g_programImage.empty() ? std::string("/proc/self/exe") : g_programImage;
}

bool ProgramFileReplaced(const std::string& reportedPath, const std::string& imagePath) {
    // A replaced file reads "<path> (deleted)", which names no file, or a file of another name
    // stands there: either way the path is not the running image any more.
    struct stat file, image;
    if (stat(imagePath.c_str(), &image) != 0) return false;
    return stat(reportedPath.c_str(), &file) != 0 || file.st_dev != image.st_dev ||
           file.st_ino != image.st_ino;
}

bool SaveUpdateDownload(const std::string& bytes, std::string* error) {
    CallstackScope s("SaveUpdateDownload");
    std::string reason;
    const int dirFd = OpenUpdateDirectory(&reason);
    const std::string name = FileNameOf(UpdateFilesFor(RunningProgramPath()).download);
    if (dirFd < 0 || !WriteInFolder(dirFd, name, bytes, 0600, reason)) {
        SetError(error, reason);
        return false;
    }
    Step("download saved");
    return true;
}

void RemoveUpdateDownload() {
    const int dirFd = OpenUpdateDirectory();
    if (dirFd >= 0) {
        RemoveOwnFileAt(dirFd, FileNameOf(UpdateFilesFor(RunningProgramPath()).download));
    }
}

bool PrepareHandOver(const std::string& newExecutable, const std::string& runningExecutable,
                     const std::string& runningImage, std::string* error) {
    CallstackScope s("PrepareHandOver");
    // Each path is one line of the hand-over file.
    if (newExecutable.empty() || runningExecutable.empty() || HoldsLineEnd(newExecutable) ||
        HoldsLineEnd(runningExecutable)) {
        SetError(error, "a path is empty or holds a line end");
        return false;
    }
    std::string reason;
    const int dirFd = OpenUpdateDirectory(&reason);
    if (dirFd < 0) {
        SetError(error, reason);
        return false;
    }
    Step("folder opened");
    const UpdateFiles files = UpdateFilesFor(runningExecutable);
    std::string image;
    if (!tk::ReadWholeFile(runningImage, image, &reason) || image.empty()) {
        SetError(error, "cannot read " + runningImage + (reason.empty() ? "" : ": " + reason));
        return false;
    }
    const std::string copy = FileNameOf(files.updaterCopy);
    const std::string handOver = FileNameOf(files.handOver);
    bool ok = WriteInFolder(dirFd, copy, image, 0700, reason);
    Step("copy written");
    ok = ok && WriteInFolder(dirFd, handOver, newExecutable + "\n" + runningExecutable + "\n", 0600,
                             reason);
    Step("hand-over written");
    if (!ok) {
        RemoveOwnFileAt(dirFd, copy);
        RemoveOwnFileAt(dirFd, handOver);
        SetError(error, reason);
    }
    return ok;
}

bool StartHandOver(const std::string& newExecutable, const std::string& runningExecutable,
                   const std::string& runningImage, std::string* error) {
    CallstackScope s("StartHandOver");
    const UpdateFiles files = UpdateFilesFor(runningExecutable);
    std::string reason;
    bool started = PrepareHandOver(newExecutable, runningExecutable, runningImage, &reason);
    if (started) {
        Step("before start");
        started = StartInFolder(OpenUpdateDirectory(), FileNameOf(files.updaterCopy),
                                UpdateFilesFor(runningExecutable).updaterCopy, reason);
    }
    if (!started) {
        // Nothing of a hand-over that cannot happen stays behind to be offered again.
        const int dirFd = OpenUpdateDirectory();
        if (dirFd >= 0) {
            for (const std::string* path : {&files.download, &files.updaterCopy, &files.handOver}) {
                RemoveOwnFileAt(dirFd, FileNameOf(*path));
            }
        }
        SetError(error, reason);
    }
    return started;
}

void PatchPreparation(const std::string& newExecutable, std::string* error) {
    CallstackScope s("PatchPreparation");
    std::string reason;
    if (StartHandOver(newExecutable, RunningProgramPath(), RunningProgramImage(), &reason)) {
        // The immediate end skips the finalizers: the per-process directory goes here.
        CleanUpTemporaryDirectory4HalvikPbi();
        FlushSystemLog(kEndFlushMs);
        tk::ImmediateEnd(0);
    }
    LogWarning("Couldn't start the update: " + reason);
    SetError(error, reason);
}

std::string InstallFileBeside(const std::string& target) { return target + ".update"; }

bool InstallNewBuild(const std::string& newExecutable, const std::string& target,
                     std::string* error) {
    CallstackScope s("InstallNewBuild");
    std::string reason;
    struct stat old;
    if (target.empty() || lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        SetError(error, "the target is no existing regular file");
        return false;
    }
    const int in = tk::OpenOwnRegularFile(newExecutable, &reason);
    if (in < 0) {
        SetError(error, newExecutable + ": " + reason);
        return false;
    }
    // The download was made anew under its one name: a second name is a hard link that someone
    // else put in its place, to some other file of ours.
    struct stat download;
    if (fstat(in, &download) != 0 || download.st_nlink != 1) {
        SetError(error, newExecutable + ": not the saved download (it has other names)");
        close(in);
        return false;
    }
    const std::string beside = InstallFileBeside(target);
    RemoveOwnFile(beside);
    const int out =
        open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        SetError(error, Errno(beside));
        close(in);
        return false;
    }
    bool ok = CopyAll(in, out);
    if (!ok) reason = Errno("copy to " + beside);
    // Owner and group before the mode: a change of owner clears set-user-id bits. A process that
    // may not give the file away keeps it as its own, with the group where it may.
    [[maybe_unused]] const bool ownerKept =
        ok && (fchown(out, old.st_uid, old.st_gid) == 0 ||
               fchown(out, static_cast<uid_t>(-1), old.st_gid) == 0);
    if (ok && fchmod(out, old.st_mode & 07777) != 0) {
        reason = Errno("chmod " + beside);
        ok = false;
    }
    if (ok && fsync(out) != 0) {
        reason = Errno("fsync " + beside);
        ok = false;
    }
    if (close(out) != 0 && ok) {
        reason = Errno(beside);
        ok = false;
    }
    close(in);
    if (ok && rename(beside.c_str(), target.c_str()) != 0) {
        reason = Errno("rename to " + target);
        ok = false;
    }
    if (!ok) {
        unlink(beside.c_str());
        SetError(error, reason);
    }
    return ok;
}

void PatchCompletion() {
    CallstackScope s("PatchCompletion");
    const std::string self = RunningProgramPath();
    const char* completed = std::getenv("PATCH_COMPLETED");
    if (completed && self == completed) {
        g_usleep(1000 * 1000);
        // Programs this one starts later must not take themselves for a restarted update.
        g_unsetenv("PATCH_COMPLETED");
        return;
    }
    // An updater copy works only in the folder it was handed, whatever its path leads to now.
    const std::string handOver = FileNameOf(HandOverFileOfUpdater(self));
    if (const int folder = handOver.empty() ? -1 : HandedOverFolder(self); folder >= 0) {
        std::string content, reason;
        if (ReadOwnRegularFile(InFolder(folder, handOver), content, reason, kMaxHandOverBytes) &&
            !content.empty()) {
            InstallUpdate(folder, handOver, content);
        }
        close(folder);
    }
    RemoveLeftOvers(self);
}

namespace testing_hooks {
void ResetUpdateDirectory() {
    if (g_updateDirectoryFd >= 0) close(g_updateDirectoryFd);
    g_updateDirectoryFd = -1;
    g_updateDirectoryPath.clear();
}
void SetRunningProgram(const std::string& path, const std::string& image) {
    g_programPath = path;
    g_programImage = image;
}
void SetHandOverStepHook(void (*hook)(const char* step)) { g_stepHook = hook; }
void SetUpdateParentFolder(const std::string& folder) { g_updateParentFolder = folder; }
}  // namespace testing_hooks
