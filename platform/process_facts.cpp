// Process facts: executable path, command-line arguments, process id, home folder, waiting
// program start, elapsed-time clock and the immediate end.
#include "platform/process_facts.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>

#ifdef TEKAVO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

#include "lsan_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return kLsanSuppressions; }
#endif

namespace tk {
namespace {
int64_t g_clockOverride = -1;
void (*g_beforeImmediateEnd)() = nullptr;

int64_t CalendarNowNs() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
// Taken while the program loads, before any of its files is written.
const int64_t g_programStartNs = CalendarNowNs();

// The arguments as GLib's spawn functions take them, ending with a null pointer.
std::vector<gchar*> ArgumentVector(const std::vector<std::string>& argv) {
    std::vector<gchar*> args;
    for (const std::string& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}
}  // namespace

namespace testing {
void SetElapsedMillisecondsOverride(int64_t ms) { g_clockOverride = ms; }
}  // namespace testing

std::string ProgramFilename() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return WithoutDeletedMark(std::string(buf, static_cast<size_t>(n)), "/proc/self/exe");
}

std::string WithoutDeletedMark(const std::string& reportedPath, const std::string& imagePath) {
    static constexpr std::string_view kMark = " (deleted)";
    if (!std::string_view(reportedPath).ends_with(kMark)) return reportedPath;
    struct stat file, image;
    if (stat(imagePath.c_str(), &image) == 0 && lstat(reportedPath.c_str(), &file) == 0 &&
        file.st_dev == image.st_dev && file.st_ino == image.st_ino) {
        return reportedPath;
    }
    return reportedPath.substr(0, reportedPath.size() - kMark.size());
}

std::vector<std::string> CommandLineArguments() {
    // The kernel's copy of argv: the arguments as given, each ended by a zero byte.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    if (!args.empty()) args.erase(args.begin());
    return args;
}

int64_t ProgramStartTimeNs() { return g_programStartNs; }

int64_t ProcessId() { return static_cast<int64_t>(getpid()); }

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    std::string h = home ? home : g_get_home_dir();
    if (h.empty() || h.back() != '/') h += '/';
    return h;
}

int RunProgramWait(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<gchar*> args = ArgumentVector(argv);
    gint status = 0;
    GError* error = nullptr;
    gboolean ok =
        g_spawn_sync(nullptr, args.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, nullptr, &status, &error);
    if (!ok) {
        g_clear_error(&error);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program is started by posix_spawn, which does not copy this process. GLib forks where the
// child must close the descriptors it inherits, and a fork copies the page tables of the whole
// process and turns the next write to each page into a copy: with a large sample loaded that costs
// the UI thread milliseconds for every entry the log writer hands to logger. The child gets what
// GLib gives it: standard input and output on /dev/null, no other descriptor, and the signals GLib
// resets at their defaults.
int RunProgramWait(const std::vector<std::string>& argv, const std::function<bool()>& giveUp) {
    if (argv.empty()) return -1;
    std::vector<gchar*> args = ArgumentVector(argv);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    pid_t pid = 0;
    const bool ready =
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) == 0;
    const bool started =
        ready && posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return -1;
    // Polled rather than waited for: the caller's thread must come back when it gives up.
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && !giveUp()) g_usleep(2000);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        g_spawn_close_pid(pid);
        return -1;
    }
    g_spawn_close_pid(pid);
    return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int64_t ElapsedMilliseconds() {
    if (g_clockOverride >= 0) return g_clockOverride;
    return g_get_monotonic_time() / 1000;
}

void SetBeforeImmediateEnd(void (*procedure)()) { g_beforeImmediateEnd = procedure; }

void ImmediateEnd(int status) {
    if (g_beforeImmediateEnd) g_beforeImmediateEnd();
    std::fflush(nullptr);
#ifdef TEKAVO_LEAK_CHECK
    // _exit skips the sanitizer's check at exit; a leak ends the process with its report.
    __lsan_do_leak_check();
#endif
    _exit(status);
}

}  // namespace tk
