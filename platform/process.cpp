// The process launcher over GLib's spawning, with both output pipes drained through poll().
#include "platform/process.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tk {

namespace {

// One output pipe and the bytes read from it that the caller has not taken yet.
struct Pipe {
    // Set to -1 once the stream has ended or been closed; every caller tests fd >= 0 to learn
    // whether more bytes may still arrive.
    int fd = -1;
    std::string data;
    size_t taken = 0;  // bytes of data already handed out

    size_t Waiting() const { return data.size() - taken; }
    // Drops the taken prefix only once it is at least half of the buffer, so the cost of erasing
    // is spread out: taken 600 of 1000 erases 600 bytes and resets taken to 0, while taken 300 of
    // 1000 keeps everything.
    void Compact() {
        if (taken > 0 && taken * 2 >= data.size()) {
            data.erase(0, taken);
            taken = 0;
        }
    }
    // Reads what the pipe holds without waiting, closing it at its end. A bounded number of reads
    // per call keeps a program that writes without pause from holding the caller here.
    void Drain() {
        char buffer[65536];
        // Sixteen reads of 64 KiB bound one call to 1 MiB; a retry after EINTR also uses up one of
        // the sixteen.
        for (int reads = 0; fd >= 0 && reads < 16; ++reads) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The pipe is empty but still open: the descriptor stays for a later call.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // A read of 0 bytes or any other error ends up here; setting fd to -1 also ends the
            // loop.
            close(fd);  // end of the stream, or an error that ends it
            fd = -1;
        }
    }
};

struct Program {
    GPid pid = 0;
    bool ended = false;
    int status = 0;
    Pipe out, err;

    // Collects the exit status when the program has ended; never waits.
    bool Reap(bool block) {
        if (ended) return true;
        while (true) {
            int st = 0;
            pid_t r = waitpid(pid, &st, block ? 0 : WNOHANG);
            if (r == pid) {
                ended = true;
                status = st;
                return true;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                ended = true;  // not our child any more: nothing left to wait for
                // A status of -1 makes ProgramExitCode report -1.
                status = -1;
                return true;
            }
            return false;
        }
    }
};

std::mutex g_programsMutex;
std::map<int64_t, std::unique_ptr<Program>> g_programs;
// Handles count up from 1 and are never reused, so 0 can stand for failure in RunProgram.
int64_t g_nextHandle = 1;

// The lock covers only the lookup; the returned pointer is used after it is released.
Program* Find(int64_t handle) {
    std::lock_guard<std::mutex> lock(g_programsMutex);
    auto it = g_programs.find(handle);
    return it == g_programs.end() ? nullptr : it->second.get();
}

// Without O_NONBLOCK, the read in Drain would block on an open but empty pipe instead of returning
// EAGAIN.
void MakeNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// kNone or a negative value gives -1, which poll takes as no timeout; larger values are clamped to
// INT_MAX.
int PollTimeout(int64_t timeoutMs) {
    if (timeoutMs == kNone || timeoutMs < 0) return -1;
    return static_cast<int>(std::min<int64_t>(timeoutMs, INT_MAX));
}

}  // namespace

// Splits on spaces, tabs and newlines; a word that starts with a double quote runs to the next
// quote, quotes dropped, and to the end if none follows. No escapes exist. Example: a "b c" d
// gives a, b c, d; x"y" stays one word, and "" gives an empty argument.
std::vector<std::string> SplitProgramParameters(std::string_view text) {
    std::vector<std::string> args;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t i = 0;
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            size_t end = close == std::string_view::npos ? text.size() : close;
            args.emplace_back(text.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        args.emplace_back(text.substr(start, i - start));
    }
    return args;
}

int64_t RunProgram(const std::vector<std::string>& argv, const std::string& directory,
                   unsigned flags) {
    if (argv.empty() || argv[0].empty()) return 0;
    std::vector<gchar*> args;
    args.reserve(argv.size() + 1);
    // GLib takes gchar**; the strings in argv outlive the call, which only reads them.
    for (const std::string& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);

    const bool open = flags & ProgramOpen;
    // The read flags take effect only together with ProgramOpen.
    const bool readOut = open && (flags & ProgramReadOutput);
    const bool readErr = open && (flags & ProgramReadError);
    // Without a handle GLib starts the program through an intermediate child, so it is reparented
    // and needs no reaping by us.
    int spawnFlags = G_SPAWN_SEARCH_PATH;
    if (open) spawnFlags |= G_SPAWN_DO_NOT_REAP_CHILD;

    GPid pid = 0;
    int outFd = -1, errFd = -1;
    GError* error = nullptr;
    // Null pid and descriptor pointers tell GLib not to report the pid or create those pipes.
    gboolean ok = g_spawn_async_with_pipes(
        directory.empty() ? nullptr : directory.c_str(), args.data(), nullptr,
        static_cast<GSpawnFlags>(spawnFlags), nullptr, nullptr, open ? &pid : nullptr, nullptr,
        readOut ? &outFd : nullptr, readErr ? &errFd : nullptr, &error);
    if (!ok) {
        g_clear_error(&error);
        return 0;
    }
    // Without ProgramOpen no handle exists; 1 only reports that the spawn succeeded.
    if (!open) return 1;

    auto program = std::make_unique<Program>();
    program->pid = pid;
    program->out.fd = outFd;
    program->err.fd = errFd;
    if (outFd >= 0) MakeNonBlocking(outFd);
    if (errFd >= 0) MakeNonBlocking(errFd);
    std::lock_guard<std::mutex> lock(g_programsMutex);
    int64_t handle = g_nextHandle++;
    g_programs[handle] = std::move(program);
    return handle;
}

std::vector<std::string> ProgramArguments(const std::string& program, std::string_view parameters) {
    std::vector<std::string> argv = SplitProgramParameters(parameters);
    // The program name becomes argv[0], ahead of the split parameters.
    argv.insert(argv.begin(), program);
    return argv;
}

int64_t RunProgram(const std::string& program, std::string_view parameters,
                   const std::string& directory, unsigned flags) {
    return RunProgram(ProgramArguments(program, parameters), directory, flags);
}

bool IsProgram(int64_t handle) { return Find(handle) != nullptr; }

int64_t ProgramPid(int64_t handle) {
    Program* p = Find(handle);
    return p ? static_cast<int64_t>(p->pid) : 0;
}

bool ProgramRunning(int64_t handle) {
    Program* p = Find(handle);
    // False for an unknown handle as well as for a program that has ended.
    return p && !p->Reap(false);
}

bool WaitProgram(int64_t handle, int64_t timeoutMs) {
    Program* p = Find(handle);
    // An unknown handle counts as already ended.
    if (!p) return true;
    const bool limited = timeoutMs != kNone && timeoutMs >= 0;
    const int64_t deadline = g_get_monotonic_time() / 1000 + (limited ? timeoutMs : 0);
    int64_t pause = 1;
    while (!p->Reap(false)) {
        const bool pipesOpen = p->out.fd >= 0 || p->err.fd >= 0;
        // With no timeout and no pipe to drain, a blocking waitpid is enough.
        if (!limited && !pipesOpen) return p->Reap(true);
        // Without a limit, left stays at 20, so pumping proceeds in slices of at most 20 ms.
        int64_t left = limited ? deadline - g_get_monotonic_time() / 1000 : 20;
        if (left <= 0) return false;
        // Open pipes are drained while waiting: a program blocked on a full pipe never ends.
        if (pipesOpen) {
            PumpProgramPipes(handle, std::min<int64_t>(left, 20));
        } else {
            // With no pipes, the pause grows 1, 2, 4, 8, 16, then stays at 20 ms, capped by the
            // time left.
            g_usleep(static_cast<gulong>(std::min(pause, left)) * 1000);
            pause = std::min<int64_t>(pause * 2, 20);
        }
    }
    return true;
}

int ProgramExitCode(int64_t handle) {
    Program* p = Find(handle);
    // -1 for an unknown handle, a running program, a lost child, or an end by a signal.
    if (!p || !p->Reap(false) || p->status < 0) return -1;
    return WIFEXITED(p->status) ? WEXITSTATUS(p->status) : -1;
}

void KillProgram(int64_t handle) {
    Program* p = Find(handle);
    // Only an unreaped program is signalled; its status is collected by a later Reap.
    if (p && !p->Reap(false)) kill(p->pid, SIGKILL);
}

bool PumpProgramPipes(int64_t handle, int64_t timeoutMs) {
    Program* p = Find(handle);
    if (!p) return false;
    pollfd fds[2];
    Pipe* pipes[2];
    nfds_t n = 0;
    for (Pipe* pipe : {&p->out, &p->err}) {
        if (pipe->fd < 0) continue;
        fds[n] = {pipe->fd, POLLIN, 0};
        pipes[n++] = pipe;
    }
    // False when no pipe is open, on timeout, or when poll fails.
    if (n == 0) return false;
    int ready;
    do {
        ready = poll(fds, n, PollTimeout(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    for (nfds_t i = 0; i < n; ++i) {
        // revents also reports POLLHUP and POLLERR, so a pipe whose writer has closed is drained
        // too: Drain then reads 0 bytes and closes it.
        if (fds[i].revents) pipes[i]->Drain();
    }
    return true;
}

size_t AvailableProgramOutput(int64_t handle) {
    Program* p = Find(handle);
    if (!p) return 0;
    // A zero-timeout pump first gathers whatever has arrived, so the count includes it.
    PumpProgramPipes(handle, 0);
    return p->out.Waiting();
}

size_t ReadProgramData(int64_t handle, void* buffer, size_t size) {
    Program* p = Find(handle);
    if (!p || size == 0) return 0;
    // Pumps only when nothing is buffered, so a read never waits and may return 0.
    if (p->out.Waiting() == 0) PumpProgramPipes(handle, 0);
    size_t n = std::min(size, p->out.Waiting());
    std::memcpy(buffer, p->out.data.data() + p->out.taken, n);
    p->out.taken += n;
    p->out.Compact();
    return n;
}

bool ProgramOutputPending(int64_t handle) {
    Program* p = Find(handle);
    // Output is pending while the pipe is open or unread bytes remain.
    return p && (p->out.fd >= 0 || p->out.Waiting() > 0);
}

bool ProgramErrorPending(int64_t handle) {
    Program* p = Find(handle);
    return p && (p->err.fd >= 0 || p->err.Waiting() > 0);
}

std::string ReadProgramError(int64_t handle) {
    Program* p = Find(handle);
    if (!p) return {};
    PumpProgramPipes(handle, 0);
    Pipe& err = p->err;
    // Returns one line per call. A partial last line is returned only after the stream has closed;
    // an incomplete line on an open pipe gives the empty text, as a blank line does.
    size_t lf = err.data.find('\n', err.taken);
    size_t end;
    if (lf != std::string::npos) {
        end = lf;
    } else if (err.fd < 0 && err.Waiting() > 0) {
        end = err.data.size();
    } else {
        return {};
    }
    std::string line = err.data.substr(err.taken, end - err.taken);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // end + 1 skips the newline; the min keeps taken within data when end is the buffer's size.
    err.taken = std::min(end + 1, err.data.size());
    err.Compact();
    return line;
}

void CloseProgram(int64_t handle) {
    std::unique_ptr<Program> p;
    {
        std::lock_guard<std::mutex> lock(g_programsMutex);
        auto it = g_programs.find(handle);
        if (it == g_programs.end()) return;
        // The entry leaves the map under the lock, so Find stops seeing it before its pipes are
        // closed.
        p = std::move(it->second);
        g_programs.erase(it);
    }
    for (Pipe* pipe : {&p->out, &p->err}) {
        if (pipe->fd >= 0) close(pipe->fd);
        pipe->fd = -1;
    }
    // An already reaped program needs no thread; the detached one waits blocking for the pid and
    // retries only on EINTR.
    if (!p->Reap(false)) {
        // A short-lived thread collects the program's end so that it leaves no zombie.
        GPid pid = p->pid;
        std::thread([pid] {
            int st;
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

}  // namespace tk
