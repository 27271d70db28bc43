// Process facts: executable path, command-line arguments, process id, home folder, waiting
// program start, elapsed-time clock and the immediate end.
#include "platform/process_facts.h"

#include <glib.h>
#include <signal.h>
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

int RunProgramWait(const std::vector<std::string>& argv, const std::function<bool()>& giveUp) {
    if (argv.empty()) return -1;
    std::vector<gchar*> args = ArgumentVector(argv);
    GPid pid = 0;
    GError* error = nullptr;
    gboolean ok = g_spawn_async(
        nullptr, args.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, &pid, &error);
    if (!ok) {
        g_clear_error(&error);
        return -1;
    }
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
