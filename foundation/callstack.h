// The per-thread call-stack record, the system log through "logger", and the orderly end of the
// program with its finalizers. Nothing here opens a window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Pushes a non-empty name on the calling thread's record; the empty text pops the newest entry.
int Callstack(std::string_view name);
// The names of the record, oldest first, each followed by "()", joined by " -> ".
std::string GetCallstack();
// Number of entries currently recorded (also those past the record's capacity).
int64_t CallstackDepth();

// Logs the text with the call stack; with the end flag set the process ends at once with
// status 1, without finalizers.
int ErrorWithCallstack(const std::string& text, bool end);
int ReportError(const std::string& text, bool end);
int LogError(const std::string& text);
int LogWarning(const std::string& text);
// One system-log entry per line of the text; continuation lines are indented under the first.
// The entries are queued and handed to "logger" in order by a writer thread of their own, so
// the caller never waits for logger. A slow logger is waited for; one still running after 30
// seconds is taken as hung and killed. At most 500 entries wait: beyond that the oldest are
// dropped, and a warning in their place says how many. An entry too long for one argument is
// cut with the mark " [cut]".
int Syslog(const std::string& prefix, const std::string& text);
// Waits until every entry logged so far has been handed to logger, at most maxWaitMs
// milliseconds (a negative value: until then). True when nothing is left. Every immediate end
// (the fatal end, the orderly end, the self-update's ends) runs it for at most 10 seconds before
// the process goes; a logger run still going then is killed and reaped, and the entries still
// queued are lost.
bool FlushSystemLog(int64_t maxWaitMs = -1);
// The executable's file name without directory and extension (cached).
std::string GetProgramName();

using Finalizer = void (*)();
int RegisterFinalizer(Finalizer procedure, bool atHead);
// Runs the finalizers in list order, then ends the process with the exit code.
[[noreturn]] void EndProgram(int64_t exitCode);

// Records a library procedure for the length of a scope: the push on entry and the pop on
// every way out.
class CallstackScope {
  public:
    explicit CallstackScope(std::string_view name) { Callstack(name); }
    ~CallstackScope() { Callstack({}); }
    CallstackScope(const CallstackScope&) = delete;
    CallstackScope& operator=(const CallstackScope&) = delete;
};

namespace testing_hooks {
// How long one run of logger may take before it is killed (a negative value: the default).
void SetLoggerTimeout(int64_t ms);
// Sets the clock by which that time is measured, in milliseconds (a negative value: the real
// clock).
void SetLoggerClock(int64_t ms);
// How long the end of the process waits for the queued entries (a negative value: the default).
void SetEndFlushWait(int64_t ms);
// How many entries may wait for logger (a negative value: the default).
void SetLogQueueLimit(int64_t entries);
// Forgets the cached program name, so tests can observe the first call again.
void ResetProgramNameCache();
// Empties the finalizer list.
void ClearFinalizers();
// Counts every push from now on while on; the pushes counted so far (never reset).
void CountCallstackPushes(bool on);
uint64_t CallstackPushes();
}  // namespace testing_hooks
