// Facts about the running process and the machine, free of any display: the executable's path,
// the command-line arguments, the process id, the home folder, a waiting program start, the
// elapsed-time clock and the immediate end. The launcher with handles is platform/process.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tk {

// Number meaning none / ignore / no limit wherever a number is expected.
constexpr int64_t kNone = -65535;

// The full path of the running executable; when its file was replaced or removed while it ran,
// the path it was started from, without the system's " (deleted)" mark.
std::string ProgramFilename();
// The reported path of a file opened as imagePath (a /proc link), without the " (deleted)" the
// system appends once the file has left its name. A file whose name really ends so keeps it.
std::string WithoutDeletedMark(const std::string& reportedPath, const std::string& imagePath);
// The arguments the process was started with, without the program's own path.
std::vector<std::string> CommandLineArguments();
int64_t ProcessId();
std::string HomeDirectory();  // HOME with a "/" appended when missing
// Starts a program with an argument vector (argv[0] is searched along PATH when it holds no
// "/"), never through a shell, and waits for its end. Returns its exit status, or -1 when it
// could not be started. Output goes nowhere.
int RunProgramWait(const std::vector<std::string>& argv);
// The same, asking giveUp every few milliseconds while the program runs: once it says so, the
// program is killed and the result is -1 (the caller decides on its own clock when to give up).
int RunProgramWait(const std::vector<std::string>& argv, const std::function<bool()>& giveUp);

// The calendar time at which the program was loaded, in nanoseconds since the epoch: files
// older than it were left by an earlier run.
int64_t ProgramStartTimeNs();

// Milliseconds of an elapsed-time clock (monotonic).
int64_t ElapsedMilliseconds();
namespace testing {
// Replaces the elapsed-time clock with a fixed value (tests drive time-based rules with it);
// a negative value returns to the real clock.
void SetElapsedMillisecondsOverride(int64_t ms);
}  // namespace testing

// Ends the process with this status, without running anything registered by the program except
// the one procedure below. Does not return.
[[noreturn]] void ImmediateEnd(int status);
// A procedure the immediate end runs first, for work a layer above must finish before the
// process goes (the system log's queued entries); a later call replaces it, nullptr removes it.
void SetBeforeImmediateEnd(void (*procedure)());

}  // namespace tk
