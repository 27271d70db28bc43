// The hand-over between the running program, its updater copy and the restarted program.
#include "update/patching.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr int kAttempts = 6;
constexpr gulong kAttemptPauseUs = 500 * 1000;

// The file name of a path without its folder, split at its last dot.
void SplitProgramFile(const std::string& path, std::string& base, std::string& extension) {
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    base = dot == std::string::npos ? file : file.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

bool HoldsLineEnd(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The whole content of a regular file of this user, opened without following a link.
bool ReadOwnRegularFile(const std::string& path, std::string& data, std::string& error) {
    data.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        error = path + ": not a regular file of this user";
        close(fd);
        return false;
    }
    char buffer[65536];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// The size and mode of a regular file (not followed through a link); false when it is none.
bool RegularFileFacts(const std::string& path, off_t& size, mode_t& mode) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = st.st_size;
    mode = st.st_mode & 07777;
    return true;
}

// Installs the new build over the target: the updater role. Does not return.
[[noreturn]] void InstallUpdate(const std::string& handOver, const std::string& content) {
    const size_t first = content.find('\n');
    const size_t second = first == std::string::npos ? first : content.find('\n', first + 1);
    const std::string newExecutable = content.substr(0, first);
    const std::string target =
        first == std::string::npos
            ? std::string()
            : content.substr(first + 1,
                             second == std::string::npos ? std::string::npos : second - first - 1);
    std::string reason;
    bool installed = false;
    for (int attempt = 0; attempt < kAttempts && !installed; ++attempt) {
        std::string bytes;
        struct stat st;
        if (ReadOwnRegularFile(newExecutable, bytes, reason)) {
            if (target.empty() || stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                reason = "the target is no existing regular file";
            } else {
                // A new file beside the target, flushed and renamed over it: the running old
                // build is never written in place, and a cut-short write never leaves half a
                // program.
                installed = tk::WriteWholeFile(target, bytes, &reason);
            }
        }
        if (!installed) g_usleep(kAttemptPauseUs);
    }
    unlink(handOver.c_str());
    if (!newExecutable.empty()) unlink(newExecutable.c_str());
    if (installed) {
        g_setenv("PATCH_COMPLETED", target.c_str(), TRUE);
    } else {
        LogWarning("Couldn't install the update over \"" + target + "\": " + reason);
    }
    if (!target.empty()) tk::RunProgram({target}, "", 0);
    tk::ImmediateEnd(0);
}

// Removes a left-over updater copy of this program.
void RemoveLeftOverUpdaterCopy(const std::string& updaterCopy) {
    off_t size = 0;
    mode_t mode = 0;
    if (!RegularFileFacts(updaterCopy, size, mode) || size < 1) return;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (unlink(updaterCopy.c_str()) == 0 || errno == ENOENT) return;
        g_usleep(kAttemptPauseUs);
    }
}

}  // namespace

std::string UpdateDirectory() {
    return PlatformTemporaryDirectory() + "halvik.update." + std::to_string(geteuid()) + "/";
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
    return UpdateDirectory() + base + ".dat";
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
    if (!MakePrivateDirectory(UpdateDirectory())) {
        SetError(error, UpdateDirectory() + " is not a private folder of this user");
        return false;
    }
    const UpdateFiles files = UpdateFilesFor(runningExecutable);
    std::string image, reason;
    if (!tk::ReadWholeFile(runningImage, image, &reason) || image.empty()) {
        SetError(error, "cannot read " + runningImage + (reason.empty() ? "" : ": " + reason));
        return false;
    }
    const std::string handOver = newExecutable + "\n" + runningExecutable + "\n";
    off_t size = 0;
    mode_t mode = 0;
    std::string written;
    bool ok = tk::WriteWholeFile(files.updaterCopy, image, &reason);
    if (ok && chmod(files.updaterCopy.c_str(), 0700) != 0) {
        reason = std::string("chmod: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && (!RegularFileFacts(files.updaterCopy, size, mode) ||
               size != static_cast<off_t>(image.size()) || mode != 0700)) {
        reason = "the updater copy is not whole or not mode 0700";
        ok = false;
    }
    ok = ok && tk::WriteWholeFile(files.handOver, handOver, &reason);
    if (ok && (!ReadOwnRegularFile(files.handOver, written, reason) || written != handOver)) {
        if (reason.empty()) reason = "the hand-over file does not read back";
        ok = false;
    }
    if (!ok) {
        unlink(files.updaterCopy.c_str());
        unlink(files.handOver.c_str());
        SetError(error, reason);
    }
    return ok;
}

void PatchPreparation(const std::string& newExecutable) {
    CallstackScope s("PatchPreparation");
    std::string error;
    if (!PrepareHandOver(newExecutable, tk::ProgramFilename(), "/proc/self/exe", &error)) {
        LogWarning("Couldn't prepare the update: " + error);
        tk::ImmediateEnd(0);
    }
    const std::string updaterCopy = UpdateFilesFor(tk::ProgramFilename()).updaterCopy;
    // Without a handle: GLib's intermediate child lets the copy run on after this process ends.
    if (!tk::RunProgram({updaterCopy}, "", 0)) {
        LogWarning("Couldn't prepare the update: the updater copy could not be started");
    }
    tk::ImmediateEnd(0);
}

void PatchCompletion() {
    CallstackScope s("PatchCompletion");
    const std::string self = tk::ProgramFilename();
    const char* completed = std::getenv("PATCH_COMPLETED");
    if (completed && self == completed) {
        g_usleep(1000 * 1000);
        // Programs this one starts later must not take themselves for a restarted update.
        g_unsetenv("PATCH_COMPLETED");
        return;
    }
    // Nothing in a folder that someone else could have written is used.
    if (!IsPrivateDirectoryPath(UpdateDirectory())) return;
    const std::string handOver = HandOverFileOfUpdater(self);
    std::string content, reason;
    if (!handOver.empty() && ReadOwnRegularFile(handOver, content, reason) && !content.empty()) {
        InstallUpdate(handOver, content);
    }
    RemoveLeftOverUpdaterCopy(UpdateFilesFor(self).updaterCopy);
}
