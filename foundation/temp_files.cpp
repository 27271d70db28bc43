// The per-process temporary directory and the temporary-file registry.
#include "foundation/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "foundation/callstack.h"
#include "foundation/programs.h"

namespace {

// The registry holds fewer files than this, so the key draw in CreateTempFile always has a free
// number to find.
constexpr int kMaxTempFiles = 99999;

// Empty until MakeTemporaryDirectory4HalvikPbi succeeds, then held without a trailing slash;
// CreateTempFile makes no file while it is empty.
std::string g_tempDirectoryPath;
// When set, it takes the place of the process id in the directory name.
std::string g_tempDirectorySuffix;
// Guards both maps and the finalizer flag; it is recursive because CreateTempFile calls
// CloseTempFile while holding it.
std::recursive_mutex g_tempFileMutex;
std::map<std::string, std::string> g_tempFilePaths;  // "-N" -> full path
// A file with key "-123" open as descriptor 7 has "7" -> "-123" here and "-123" -> its path in
// g_tempFilePaths; closing the file drops only this entry.
std::map<std::string, std::string> g_tempFileKeys;   // decimal handle -> "-N"
bool g_tempFilesFinalizerPending = true;

bool IsPrivateDirectory(const struct stat& st) {
    // Callers pass lstat results, so a link to a private directory does not count. Every group and
    // other bit must be clear: 0700 passes, 0750 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Removes everything inside the open directory dirFd; closes dirFd.
bool RemoveContents(int dirFd) {
    // On success fdopendir takes over dirFd and closedir closes it; on failure it has to be closed
    // here.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    // Names are gathered before anything is removed, so the listing is not read while entries
    // vanish.
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    bool ok = true;
    for (const std::string& name : names) {
        struct stat st;
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so a link to a directory is unlinked and
        // never descended into.
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry was swapped for a link after fstatat;
            // the recursive call closes child.
            int child =
                openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !RemoveContents(child) ||
                unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
                // A failure is noted, but the loop goes on and removes as much as it can.
                ok = false;
            }
        } else if (unlinkat(dirFd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\"!"; }

}  // namespace

const std::string& TempDirectoryPath() { return g_tempDirectoryPath; }

void SetTempDirectorySuffix(const std::string& suffix) { g_tempDirectorySuffix = suffix; }

std::string PlatformTemporaryDirectory() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env && *env) ? env : "/tmp";
    // "/var/tmp" becomes "/var/tmp/". The result always ends with a slash, which GetTempFileName
    // needs because it appends a name directly.
    if (dir.back() != '/') dir += '/';
    return dir;
}

namespace {

// A trailing "/" would make lstat follow a link in the directory's place.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The loop stops at one character, so "///" comes back as "/" and "a//" as "a".
    return path;
}

}  // namespace

bool IsPrivateDirectoryPath(const std::string& directory) {
    const std::string path = WithoutTrailingSlashes(directory);
    struct stat st;
    // For a link, lstat reports the link itself, which IsPrivateDirectory rejects as no directory.
    return lstat(path.c_str(), &st) == 0 && IsPrivateDirectory(st);
}

bool MakePrivateDirectory(const std::string& directory) {
    const std::string path = WithoutTrailingSlashes(directory);
    // The umask can only remove bits from 0700, so a directory made here is private.
    if (mkdir(path.c_str(), 0700) == 0) return true;
    // An existing directory is used only when no one else can have put anything into it.
    return errno == EEXIST && IsPrivateDirectoryPath(path);
}

namespace {

// The user name of a file's owner, or its number when the system knows no name for it.
std::string OwnerName(const std::string& path) {
    struct stat st;
    // lstat gives a link's own owner, not the owner of its target.
    if (lstat(path.c_str(), &st) != 0) return "unknown";
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A uid with no entry, or with an entry too large for the buffer, falls back to the number.
    if (getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return found->pw_name;
    }
    return "uid " + std::to_string(st.st_uid);
}

}  // namespace

std::string MakePrivateDirectoryBeside(const std::string& directory, const std::string& what) {
    const std::string path = WithoutTrailingSlashes(directory);
    if (MakePrivateDirectory(path)) return path;
    // Another user may take the name (in a shared folder, before we come) to stop us for good: a
    // private directory of a unique name beside the taken one serves as well.
    if (errno != EEXIST) return {};
    // mkdtemp needs a writable, zero-terminated buffer ending in six X; it replaces them with a
    // unique suffix and creates the directory with mode 0700, so "/tmp/x" becomes "/tmp/x." plus
    // six characters.
    std::vector<char> name(path.begin(), path.end());
    const std::string unique = ".XXXXXX";
    name.insert(name.end(), unique.begin(), unique.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return {};
    LogWarning(what + " \"" + path + "\" is not ours (owner: " + OwnerName(path) + "); using \"" +
               std::string(name.data()) + "\" instead.");
    return name.data();
}

namespace {

// Links followed before a path counts as endless (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

bool OthersMayChange(const struct stat& st) {
    // A root-owned /tmp with mode 1777 passes because its sticky bit is set; a folder of mode 0777
    // without that bit, or one owned by another non-root user, does not.
    return (st.st_uid != geteuid() && st.st_uid != 0) ||
           ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0);
}

// The names of a path, in order ("", "." and the slashes left out).
void PushNames(std::deque<std::string>& names, const std::string& path) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, slash - start);
        if (!name.empty() && name != ".") parts.push_back(std::move(name));
        start = slash + 1;
    }
    // Inserted at the front, so a link's target is walked before the names that follow the link.
    // "/a//./b/" gives "a" and "b".
    names.insert(names.begin(), parts.begin(), parts.end());
}

// The folders from "/" to where a walk stands, each open by its descriptor.
class FolderChain {
  public:
    // Starts at "/". The descriptor is -1 if "/" cannot be opened, which FolderOthersMayChange
    // checks.
    FolderChain() { Restart(); }
    ~FolderChain() {
        for (const Step& step : steps_) close(step.fd);
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    void Restart() {
        while (steps_.size() > 1) Up();
        if (steps_.empty()) steps_.push_back({"", open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)});
    }
    void Up() {
        // The root step is never removed, so ".." at "/" stays at "/", as the kernel treats it.
        if (steps_.size() < 2) return;
        close(steps_.back().fd);
        steps_.pop_back();
    }
    void Down(const std::string& name, int fd) { steps_.push_back({name, fd}); }
    int Fd() const { return steps_.back().fd; }
    std::string Path() const {
        std::string path;
        // Steps "/", "tmp" and "x" give "/tmp/x"; the root step alone gives "/".
        for (size_t i = 1; i < steps_.size(); ++i) path += "/" + steps_[i].name;
        return path.empty() ? "/" : path;
    }

  private:
    struct Step {
        std::string name;
        int fd;
    };
    std::vector<Step> steps_;
};

}  // namespace

// Returns the first folder or link on the way that others may change, or the empty string when
// there is none or the walk failed. resolved gets the final folder only when the walk succeeded
// with nothing open, so an empty result with an empty resolved means failure.
std::string FolderOthersMayChange(const std::string& folder, std::string* resolved) {
    if (resolved) resolved->clear();
    std::deque<std::string> names;
    PushNames(names, folder);
    // A relative folder is walked from the working directory, whose names go in front of the
    // folder's own.
    if (folder.empty() || folder[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (!here) return {};
        PushNames(names, here);
        std::free(here);
    }
    // Each name is looked up in the descriptor of the folder before it, after that folder was
    // found safe: what the walk finds cannot change under it, and the folders a link stands in
    // and leads through are tested like any other on the way.
    FolderChain chain;
    if (chain.Fd() < 0) return {};
    // hops counts the links followed; the 41st link ends the walk as a failure.
    for (int hops = 0; !names.empty();) {
        const std::string name = names.front();
        names.pop_front();
        // ".." drops the last folder reached. That is the real parent, because the chain holds
        // folders and never links.
        if (name == "..") {
            chain.Up();
            continue;
        }
        struct stat st;
        if (fstat(chain.Fd(), &st) != 0) return {};
        // The folder is checked before any name is looked up in it, so whatever the walk finds
        // there could not have been placed by another user.
        if (OthersMayChange(st)) return chain.Path();
        if (fstatat(chain.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if (S_ISLNK(st.st_mode)) {
            // Its owner may replace it where the sticky bit lets owners remove their own.
            if (st.st_uid != geteuid() && st.st_uid != 0) {
                // Returns the link's own path, such as "/tmp/l"; the root case avoids "//l".
                return chain.Path() + (chain.Path() == "/" ? "" : "/") + name;
            }
            // The buffer is two units over the reported size; a result that fills it means the
            // link grew since fstatat, and the walk is refused.
            std::vector<char> text(static_cast<size_t>(st.st_size) + 2);
            const ssize_t n = readlinkat(chain.Fd(), name.c_str(), text.data(), text.size());
            if (n <= 0 || static_cast<size_t>(n) >= text.size() || ++hops > kMaxLinkHops) {
                return {};
            }
            const std::string target(text.data(), static_cast<size_t>(n));
            // An absolute target restarts from "/"; a relative one goes on in the folder that
            // holds the link.
            if (target[0] == '/') chain.Restart();
            PushNames(names, target);
            continue;
        }
        const int fd =
            openat(chain.Fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return {};
        chain.Down(name, fd);
    }
    struct stat st;
    if (fstat(chain.Fd(), &st) != 0) return {};
    // The final folder is checked too; a path with no names ends here, testing "/" itself.
    if (OthersMayChange(st)) return chain.Path();
    if (resolved) *resolved = chain.Path();
    return {};
}

namespace {

std::string WithTrailingSlash(const std::string& path) {
    // Expects a non-empty path; both callers test that before calling.
    return path.back() == '/' ? path : path + "/";
}

}  // namespace

std::string TemporaryParentFolder(bool warn) {
    std::string resolved;
    const std::string open = FolderOthersMayChange(PlatformTemporaryDirectory(), &resolved);
    // If the walk of the temporary directory fails, the result is the empty string and the other
    // folders are not tried.
    if (open.empty()) return resolved.empty() ? std::string() : WithTrailingSlash(resolved);
    std::vector<std::string> candidates;
    // Only absolute values count; an empty or relative variable is ignored.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        candidates.push_back(runtime);
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        candidates.push_back(cache);
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        candidates.push_back(std::string(home) + "/.cache");
    }
    for (const std::string& candidate : candidates) {
        std::string folder;
        // A missing folder is made only where the walk found no one else may change anything.
        if (!FolderOthersMayChange(candidate, &folder).empty()) continue;
        // An empty folder means the walk failed, for example on a missing candidate. One level is
        // then made with mode 0700 and walked again, and the candidate is used only if that walk
        // succeeds with nothing open.
        if (folder.empty() &&
            (mkdir(WithoutTrailingSlashes(candidate).c_str(), 0700) != 0 ||
             !FolderOthersMayChange(candidate, &folder).empty() || folder.empty())) {
            continue;
        }
        if (warn) {
            LogWarning(
                "Temporary folder \"" + open +
                "\" may be changed by other users (it is theirs, or open to them without the "
                "sticky bit); using \"" +
                folder + "\" instead.");
        }
        return WithTrailingSlash(folder);
    }
    if (warn) {
        LogWarning("Temporary folder \"" + open +
                   "\" may be changed by other users, and no private folder of this user serves "
                   "instead (XDG_RUNTIME_DIR, the cache folder).");
    }
    return {};
}

bool MakeTemporaryDirectory4HalvikPbi() {
    g_tempDirectoryPath.clear();
    const std::string parent = TemporaryParentFolder(true);
    if (parent.empty()) return false;
    // Parent "/tmp/" and process 4711 give "/tmp/" plus the fixed name and "4711".
    const std::string path =
        parent + "halvik.pbi." +
        (g_tempDirectorySuffix.empty() ? std::to_string(GetProcessId()) : g_tempDirectorySuffix);
    // The result is a uniquely named sibling when path exists but is not private, and empty on
    // failure, which leaves the directory unset.
    g_tempDirectoryPath = MakePrivateDirectoryBeside(path, "Temporary directory");
    return !g_tempDirectoryPath.empty();
}

void StartTemporaryDirectory(void (*tellUser)(const std::string& text)) {
    if (!MakeTemporaryDirectory4HalvikPbi()) {
        const std::string text = "Could not create temporary directory 'halvik.pbi'!";
        // tellUser is optional; it gets the text before ReportError does.
        if (tellUser) tellUser(text);
        ReportError(text, true);
    }
}

std::string GetTemporaryDirectory4HalvikPbi() {
    CallstackScope s("GetTemporaryDirectory4HalvikPbi");
    // Always appends "/"; with no directory made, the result is "/" alone, and CreateTempFile
    // checks g_tempDirectoryPath before calling this.
    return g_tempDirectoryPath + "/";
}

void CleanUpTemporaryDirectory4HalvikPbi() {
    CallstackScope s("CleanUpTemporaryDirectory4HalvikPbi");
    if (g_tempDirectoryPath.empty()) return;
    if (!RemoveTreeWithoutLinks(g_tempDirectoryPath)) {
        LogWarning("Couldn't delete temporary directory " + Quoted(g_tempDirectoryPath));
    }
}

bool RemoveTreeWithoutLinks(const std::string& directory) {
    const std::string path = WithoutTrailingSlashes(directory);
    // A directory that is itself a link is refused, so the removal cannot be sent on to the link's
    // target.
    int fd = OpenDirectoryWithoutLinks(path);
    if (fd < 0) return false;
    bool ok = RemoveContents(fd);
    // rmdir is tried even when some contents remained; the result is true only if both steps
    // succeed.
    return rmdir(path.c_str()) == 0 && ok;
}

int OpenDirectoryWithoutLinks(const std::string& path) {
    return open(WithoutTrailingSlashes(path).c_str(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Returns the open descriptor as the handle, or the file's negative ID when closeFile or
// deleteFile is set, and 0 on failure. Key "-123" opened as descriptor 7 returns 7, or -123 once
// closed.
int64_t CreateTempFile(bool closeFile, bool deleteFile, const std::string& extension) {
    CallstackScope s("CreateTempFile");
    std::lock_guard<std::recursive_mutex> lock(g_tempFileMutex);
    if (g_tempFilesFinalizerPending) {
        g_tempFilesFinalizerPending = false;
        RegisterFinalizer(DeleteTempFiles, false);
    }
    if (g_tempDirectoryPath.empty() || g_tempFilePaths.size() >= kMaxTempFiles) return 0;
    static std::mt19937 random{std::random_device{}()};
    // Draws until a number not in the registry turns up; the size check above leaves at least one
    // free.
    std::uniform_int_distribution<int> draw(1, kMaxTempFiles);
    std::string key;
    do {
        key = "-" + std::to_string(draw(random));
    } while (g_tempFilePaths.count(key));
    const std::string path = GetTemporaryDirectory4HalvikPbi() + "PBTEMP." +
                             std::to_string(GetProcessId()) + "." + key.substr(1) + "." + extension;
    // Registered before the open and removed again if the open fails.
    g_tempFilePaths[key] = path;
    // O_TRUNC empties a file of that name left from before; O_NOFOLLOW makes the open fail if the
    // name is a link.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == 0) {
        // Handle 0 would read as failure: move the file off descriptor 0.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        close(fd);
        fd = moved;
    }
    if (fd < 0) {
        g_tempFilePaths.erase(key);
        return 0;
    }
    g_tempFileKeys[std::to_string(fd)] = key;
    int64_t result = fd;
    if (closeFile || deleteFile) {
        result = CloseTempFile(fd);
        // The path stays registered after the unlink; DeleteTempFiles later skips it because lstat
        // fails.
        if (deleteFile) unlink(path.c_str());
    }
    return result;
}

int64_t CloseTempFile(int64_t handle) {
    CallstackScope s("CloseTempFile");
    std::lock_guard<std::recursive_mutex> lock(g_tempFileMutex);
    // Any positive descriptor in int range is closed, whether registered or not; the ID is
    // returned only for a registered handle.
    if (handle > 0 && handle <= INT_MAX) close(static_cast<int>(handle));
    auto it = g_tempFileKeys.find(std::to_string(handle));
    if (it == g_tempFileKeys.end()) return 0;
    // The key "-123" reads as -123, the negative ID that GetTempFilePath and DeleteTempFile
    // accept.
    int64_t id = std::strtoll(it->second.c_str(), nullptr, 10);
    g_tempFileKeys.erase(it);
    return id;
}

std::string GetTempFilePath(int64_t handleOrId) {
    CallstackScope s("GetTempFilePath");
    std::lock_guard<std::recursive_mutex> lock(g_tempFileMutex);
    const std::string text = std::to_string(handleOrId);
    auto handle = g_tempFileKeys.find(text);
    // Handles are positive, so a negative ID misses the handle map, and "-123" is looked up
    // directly as a key.
    auto path = g_tempFilePaths.find(handle != g_tempFileKeys.end() ? handle->second : text);
    return path == g_tempFilePaths.end() ? std::string() : path->second;
}

int DeleteTempFile(int64_t handleOrId) {
    CallstackScope s("DeleteTempFile");
    std::lock_guard<std::recursive_mutex> lock(g_tempFileMutex);
    std::string key = std::to_string(handleOrId);
    auto handle = g_tempFileKeys.find(key);
    if (handle != g_tempFileKeys.end()) {
        key = handle->second;
        g_tempFileKeys.erase(handle);
    }
    auto path = g_tempFilePaths.find(key);
    if (path != g_tempFilePaths.end()) {
        unlink(path->second.c_str());  // removes a link itself, never its target
        g_tempFilePaths.erase(path);
    }
    return 0;
}

void DeleteTempFiles() {
    CallstackScope s("DeleteTempFiles");
    std::lock_guard<std::recursive_mutex> lock(g_tempFileMutex);
    for (const auto& [key, path] : g_tempFilePaths) {
        struct stat st;
        // Only regular files are removed; a path that is now a link, a directory or gone is
        // skipped without a warning.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(path.c_str()) != 0) LogWarning("Couldn't delete temporary file " + Quoted(path));
    }
    // Both maps are emptied, even of files that could not be removed.
    g_tempFilePaths.clear();
    g_tempFileKeys.clear();
}

std::string GetTempFileName(const std::string& directory) {
    CallstackScope s("GetTempFileName");
    // dir must end with a slash, because the name is appended directly;
    // PlatformTemporaryDirectory's result does.
    const std::string dir = directory.empty() ? PlatformTemporaryDirectory() : directory;
    for (int counter = 0; counter <= 99999; ++counter) {
        char name[32];
        std::snprintf(name, sizeof name, "tmp%05d.tmp", counter);
        const std::string path = dir + name;
        // O_EXCL creates only a new file; the empty file is left in place, so the name stays taken
        // for the caller.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // Any error other than an existing name ends the search, and the result is empty.
        if (errno != EEXIST) break;  // the directory cannot take a file at all
    }
    return {};
}

namespace testing_hooks {
// Restores the state from before the first call, including the finalizer flag, so the next
// CreateTempFile registers the finalizer again.
void ResetTempFiles() {
    std::lock_guard<std::recursive_mutex> lock(g_tempFileMutex);
    g_tempDirectoryPath.clear();
    g_tempDirectorySuffix.clear();
    g_tempFilePaths.clear();
    g_tempFileKeys.clear();
    g_tempFilesFinalizerPending = true;
}
}  // namespace testing_hooks
