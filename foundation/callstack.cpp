// Call-stack record, system log and orderly end.
#include "foundation/callstack.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process_facts.h"

namespace {

constexpr int64_t kSlotSize = 50;
constexpr int64_t kSlotCount = 1000;
constexpr int64_t kBlockSize = kSlotSize * kSlotCount;
constexpr size_t kNameBytes = 48;

struct ThreadCallstack {
    unsigned char* block = nullptr;
    int64_t offset = 0;  // byte offset of the next free slot
    // Entries pushed beyond the block's capacity: counted, never written, so pushes and pops
    // stay balanced.
    int64_t overflow = 0;
};

thread_local ThreadCallstack t_callstack;
// Pushes counted for a test, on any thread, while it switched the count on.
std::atomic<bool> g_countPushes{false};
std::atomic<uint64_t> g_pushes{0};

std::list<Finalizer> g_finalizers;
bool g_endProgramRunning = false;
int64_t g_exitStatus = 0;
std::string g_programNameCache;

// The system log is written by one writer thread that hands the entries to "logger" in order,
// so that a slow logger (a busy journal) never holds up the thread that logs. A slow logger is
// waited for; one that has not ended after this long is taken as hung and killed, so that the
// entries after it still go out.
constexpr int64_t kLoggerRunLimitMs = 30'000;
std::atomic<int64_t> g_loggerRunLimitMs{kLoggerRunLimitMs};
// The clock of that limit; tests set it (a negative value: the real one).
std::atomic<int64_t> g_loggerClockOverride{-1};
// While logger lags, at most this many entries wait; when more come the oldest are dropped, and
// a warning in their place says how many.
constexpr size_t kMaxQueuedEntries = 500;
std::atomic<size_t> g_maxQueuedEntries{kMaxQueuedEntries};
// An argument of a program is at most 128 KiB on Linux; a longer entry is cut, with a mark.
constexpr size_t kMaxEntryBytes = 100'000;
const char kCutMark[] = " [cut]";
// How long the end of the program waits for entries still queued (tests shorten it).
constexpr int64_t kEndFlushMs = 10'000;
std::atomic<int64_t> g_endFlushMs{kEndFlushMs};
// How long the end then waits for the writer to reap the logger run it killed: a killed process
// is gone at once unless the kernel holds it in an uninterruptible wait.
constexpr int64_t kEndReapMs = 2'000;

int64_t LoggerClockMs() {
    const int64_t override = g_loggerClockOverride.load();
    if (override >= 0) return override;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct LogWriter {
    std::mutex mutex;
    std::condition_variable work, idle;
    std::deque<std::vector<std::string>> queue;
    // Entries dropped from the head of a full queue since the last note about them.
    int64_t dropped = 0;
    std::string droppedTag;
    bool busy = false;
    bool started = false;
    // Set by the end of the process: the run under way is killed and no other one starts, so
    // that no logger outlives the program.
    std::atomic<bool> ending{false};
};

// Never destroyed: the detached writer thread may still use it while the process ends.
LogWriter* g_writer = new LogWriter;

// A child made by fork has no writer thread, and the parent's thread may have held the lock at
// that moment: the child starts with a writer of its own, made when it first logs. (Not in a fork
// handler: allocating there can deadlock on a lock another thread held at the fork.)
// The parent's writers that children replaced, kept reachable: they are not leaks.
std::vector<LogWriter*> g_abandonedWriters;
std::atomic<pid_t> g_writerPid{0};

LogWriter& Writer() {
    const pid_t pid = getpid();
    pid_t owner = g_writerPid.load();
    if (owner == pid) return *g_writer;
    if (owner == 0 && g_writerPid.compare_exchange_strong(owner, pid)) return *g_writer;
    if (owner != pid) {
        // A forked child: one thread only, so no other caller races with this.
        g_abandonedWriters.push_back(g_writer);
        g_writer = new LogWriter;
        g_writerPid = pid;
    }
    return *g_writer;
}

std::vector<std::string> LoggerArguments(const std::string& tag, std::string entry) {
    // "--" keeps an entry that begins with "-" from being read as an option.
    return {"logger", "-t", tag, "--", std::move(entry)};
}

void WriteEntries(LogWriter* w) {
    while (true) {
        std::vector<std::string> argv;
        {
            std::unique_lock<std::mutex> lock(w->mutex);
            w->work.wait(lock, [w] { return !w->queue.empty() && !w->ending; });
            if (w->dropped > 0) {
                // The note takes the place of the entries it counts, before the ones kept.
                argv = LoggerArguments(w->droppedTag,
                                       "Warning: " + std::to_string(w->dropped) +
                                           " log entries were dropped: logger did not keep up");
                w->dropped = 0;
            } else {
                argv = std::move(w->queue.front());
                w->queue.pop_front();
            }
            w->busy = true;
        }
        // A failure to start logger, or one that logger reports, loses the entry and no more.
        const int64_t start = LoggerClockMs();
        tk::RunProgramWait(
            argv, [w, start] { return w->ending || LoggerClockMs() - start > g_loggerRunLimitMs; });
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->busy = false;
        }
        w->idle.notify_all();
    }
}

// Hands the queued entries to logger within the end's wait; a run still going after it (a hung
// logger) is killed and reaped, as one past the run limit is, instead of living on with parent 1.
// The entries still queued then are lost with the process.
void EndSystemLog() {
    if (FlushSystemLog(g_endFlushMs)) return;
    LogWriter& w = Writer();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.ending = true;
    w.idle.wait_for(lock, std::chrono::milliseconds(kEndReapMs), [&w] { return !w.busy; });
}

void QueueEntry(const std::string& tag, std::string entry) {
    if (entry.size() > kMaxEntryBytes) {
        size_t cut = kMaxEntryBytes;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(entry[cut]) & 0xC0) == 0x80) --cut;
        entry.resize(cut);
        entry += kCutMark;
    }
    LogWriter& w = Writer();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.queue.push_back(LoggerArguments(tag, std::move(entry)));
        while (w.queue.size() > std::max<size_t>(g_maxQueuedEntries, 1)) {
            w.queue.pop_front();
            ++w.dropped;
            w.droppedTag = tag;
        }
        if (!w.started) {
            w.started = true;
            std::thread(WriteEntries, &w).detach();
            // Every end of the process, also one that skips the finalizers, first hands the
            // queued entries to logger: a warning written just before an end is not lost.
            tk::SetBeforeImmediateEnd(EndSystemLog);
        }
    }
    w.work.notify_one();
}

std::string QuoteFree(std::string text) {
    for (char& c : text) {
        if (c == '"') c = '\'';
    }
    return text;
}

}  // namespace

int Callstack(std::string_view name) {
    ThreadCallstack& cs = t_callstack;
    if (!cs.block) {
        cs.block = static_cast<unsigned char*>(std::calloc(1, kBlockSize));
        if (!cs.block) return 0;  // without a block nothing can be recorded
    }
    if (!name.empty()) {
        if (g_countPushes.load(std::memory_order_relaxed)) {
            g_pushes.fetch_add(1, std::memory_order_relaxed);
        }
        if (cs.offset >= kBlockSize) {
            ++cs.overflow;
            return 0;
        }
        unsigned char* slot = cs.block + cs.offset;
        // 8-bit text: characters up to U+00FF become their byte, others are left out.
        size_t written = 0;
        size_t i = 0;
        while (i < name.size() && written < kNameBytes) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            uint32_t cp = c;
            size_t len = 1;
            if (c >= 0xC0 && c < 0xE0 && i + 1 < name.size()) {
                cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
                len = 2;
            } else if (c >= 0xE0) {
                len = c >= 0xF0 ? 4 : 3;
                cp = 0x10000;  // beyond 8-bit: left out
            }
            i += len;
            if (cp <= 0xFF) slot[written++] = static_cast<unsigned char>(cp);
        }
        slot[written] = 0;
        cs.offset += kSlotSize;
        return 0;
    }
    if (cs.overflow > 0) {
        --cs.overflow;
        return 0;
    }
    if (cs.offset - kSlotSize < 0) {
        cs.offset = 0;
        LogError("Callstack underrun!");
        // An unbalanced record is a program fault: the shell must not see success.
        EndProgram(1);
    }
    cs.offset -= kSlotSize;
    return 0;
}

std::string GetCallstack() {
    const ThreadCallstack& cs = t_callstack;
    std::string text;
    if (!cs.block) return text;
    for (int64_t off = 0; off < cs.offset; off += kSlotSize) {
        const unsigned char* slot = cs.block + off;
        if (!text.empty()) text += " -> ";
        for (size_t k = 0; k < kNameBytes && slot[k]; ++k) {
            unsigned char c = slot[k];
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        text += "()";
    }
    return text;
}

int64_t CallstackDepth() { return t_callstack.offset / kSlotSize + t_callstack.overflow; }

int ErrorWithCallstack(const std::string& text, bool end) {
    LogError(text + "\n\nCallstack: " + GetCallstack());
    if (end) {
        // A fatal error must not report success to the shell.
        tk::ImmediateEnd(1);
    }
    return 0;
}

int ReportError(const std::string& text, bool end) { return ErrorWithCallstack(text, end); }

int LogError(const std::string& text) { return Syslog("Error: ", text); }

int LogWarning(const std::string& text) { return Syslog("Warning: ", text); }

int Syslog(const std::string& prefix, const std::string& text) {
    const std::string tag = QuoteFree(GetProgramName());
    std::string current = prefix;
    size_t start = 0;
    while (true) {
        size_t lf = text.find('\n', start);
        std::string line =
            text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        // An argument vector keeps blanks and quotes inside one entry; the quote rule stays so
        // that entries read the same as before.
        QueueEntry(tag, QuoteFree(current + line));
        current.assign(prefix.size(), ' ');
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return 0;
}

bool FlushSystemLog(int64_t maxWaitMs) {
    LogWriter& w = Writer();
    std::unique_lock<std::mutex> lock(w.mutex);
    auto done = [&w] { return w.queue.empty() && !w.busy; };
    if (maxWaitMs < 0) {
        w.idle.wait(lock, done);
        return true;
    }
    return w.idle.wait_for(lock, std::chrono::milliseconds(maxWaitMs), done);
}

std::string GetProgramName() {
    if (g_programNameCache.empty()) {
        std::string path = tk::ProgramFilename();
        size_t slash = path.rfind('/');
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t dot = file.rfind('.');
        if (dot != std::string::npos) file.erase(dot);
        g_programNameCache = file;
    }
    return g_programNameCache;
}

int RegisterFinalizer(Finalizer procedure, bool atHead) {
    CallstackScope scope("RegisterFinalizer");
    if (atHead) {
        g_finalizers.push_front(procedure);
    } else {
        g_finalizers.push_back(procedure);
    }
    return 0;
}

void EndProgram(int64_t exitCode) {
    Callstack("EndProgram");
    if (g_endProgramRunning) {
        // A finalizer ended the program again: walking the list once more would repeat it.
        tk::ImmediateEnd(static_cast<int>(exitCode));
    }
    g_endProgramRunning = true;
    for (Finalizer f : g_finalizers) f();
    g_exitStatus = exitCode;
    tk::ImmediateEnd(static_cast<int>(g_exitStatus));
}

namespace testing_hooks {
void CountCallstackPushes(bool on) { g_countPushes = on; }
uint64_t CallstackPushes() { return g_pushes; }
void SetLoggerTimeout(int64_t ms) { g_loggerRunLimitMs = ms < 0 ? kLoggerRunLimitMs : ms; }
void SetLoggerClock(int64_t ms) { g_loggerClockOverride = ms; }
void SetEndFlushWait(int64_t ms) { g_endFlushMs = ms < 0 ? kEndFlushMs : ms; }
void SetLogQueueLimit(int64_t entries) {
    g_maxQueuedEntries = entries < 0 ? kMaxQueuedEntries : static_cast<size_t>(entries);
}
void ResetProgramNameCache() { g_programNameCache.clear(); }
void ClearFinalizers() { g_finalizers.clear(); }
}  // namespace testing_hooks
