// Process id, browser start and the capture of a program's output.
#include "foundation/programs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

#include "foundation/callstack.h"
#include "platform/process.h"
#include "platform/text_formats.h"

namespace {

// The testing hook's byte limit for GrowOutput; 0 means no limit.
size_t g_growthLimit = 0;

// Appends a piece to the output; false when the output cannot grow (it then stays as it was).
bool GrowOutput(std::string& block, const char* piece, size_t n) {
    // Checked before appending, so a limited test sees the same result as a failed allocation.
    if (g_growthLimit && block.size() + n > g_growthLimit) return false;
    try {
        block.append(piece, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int64_t NowMs() {
    using namespace std::chrono;
    // A steady clock, so deadlines do not move when the system time is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Capture {
    bool started = false;
    std::string output;  // standard output, byte for byte
    std::string errors;  // error lines, each followed by LF; empty when there were none
};

Capture CaptureProgram(const std::vector<std::string>& argv, const std::string& directory,
                       bool withErrors, int64_t timeoutMs) {
    Capture capture;
    unsigned flags = tk::ProgramOpen | tk::ProgramReadOutput;
    if (withErrors) flags |= tk::ProgramReadError;
    int64_t handle = tk::RunProgram(argv, directory, flags);
    // A program that could not be started leaves both texts empty, which both output forms turn
    // into the empty string.
    if (!handle) return capture;
    capture.started = true;
    // Standard output is read to its end first; ReadProgramStream drains error output meanwhile,
    // and the error lines are then read from the handle.
    capture.output = ReadProgramStream(handle, timeoutMs);
    if (withErrors) {
        // Lines up to the first empty one; each arrives as UTF-8 text.
        while (true) {
            std::string line = tk::ReadProgramError(handle);
            if (line.empty()) break;
            capture.errors += tk::DecodeUtf8(line);
            capture.errors += '\n';
        }
    }
    tk::CloseProgram(handle);
    return capture;
}

std::string OutputBlock(Capture&& capture) {
    std::string block = std::move(capture.output);
    if (!capture.errors.empty()) {
        // U+0001 marks the start of the errors; the two zero bytes are one UTF-16 zero character
        // ending them. Example: errors "E" plus LF become three UTF-16 units, six bytes, plus
        // those two.
        std::string part = tk::EncodeUtf16LittleEndian("\x01" + capture.errors);
        part.append(2, '\0');
        // When the block cannot grow, it is returned with the standard output alone.
        GrowOutput(block, part.data(), part.size());
    }
    return block;
}

std::string OutputText(Capture&& capture, int format) {
    std::string text = tk::DecodeText(capture.output, format);
    // The marker follows the output's last byte, whatever the length of the output.
    if (!capture.errors.empty()) text += "\x01" + capture.errors;
    return text;
}

}  // namespace

int64_t GetProcessId() {
    CallstackScope s("GetProcessId");
    return tk::ProcessId();
}

void OpenUrlInBrowser(const std::string& url) {
    if (url.empty() || url[0] == '-') return;
    // The returned handle is not kept, and nothing waits for the browser.
    tk::RunProgram(std::vector<std::string>{"x-www-browser", url}, "", 0);
}

std::string ReadProgramStream(int64_t handle, int64_t timeoutMs) {
    CallstackScope s("ReadProgramStream");
    std::string block;
    if (!handle) return block;
    // A negative time-out or tk::kNone means no limit; left() then passes tk::kNone to the pumping
    // and waiting calls. Example: a time-out of 500 for a program writing for two seconds ends the
    // loop after about 500 ms, and the program is killed.
    const bool limited = timeoutMs != tk::kNone && timeoutMs >= 0;
    const int64_t deadline = NowMs() + (limited ? timeoutMs : 0);
    auto left = [&] { return limited ? std::max<int64_t>(deadline - NowMs(), 0) : tk::kNone; };
    char piece[1024];
    bool full = false;
    bool timedOut = false;
    while (true) {
        size_t n = tk::ReadProgramData(handle, piece, sizeof piece);
        // Data is read again at once while there is any, so waiting happens only when no data is
        // ready.
        if (n > 0) {
            // full is set on the first failure, so the message is printed only once.
            if (!full && !GrowOutput(block, piece, n)) {
                // The output read so far stays; the rest is read and dropped so the program ends.
                full = true;
                std::puts("Error! Not enough memory!");
            }
            continue;
        }
        // No pending output means the program has closed its output, so the loop ends without a
        // time-out.
        if (!tk::ProgramOutputPending(handle)) break;
        if (limited && left() == 0) {
            timedOut = true;
            break;
        }
        // Waits for more data for at most the time left, draining error output as well.
        tk::PumpProgramPipes(handle, left());
    }
    // After its output closes, the program has the rest of the time-out to end; one that has not
    // ended is killed and then waited for without limit, so it has ended before the return.
    if (timedOut || !tk::WaitProgram(handle, left())) {
        tk::KillProgram(handle);
        tk::WaitProgram(handle);
    }
    return block;
}

std::string RunProgramAndOutput2Memory(const std::vector<std::string>& argv,
                                       const std::string& directory, bool withErrors,
                                       int64_t timeoutMs) {
    CallstackScope s("RunProgramAndOutput2Memory");
    return OutputBlock(CaptureProgram(argv, directory, withErrors, timeoutMs));
}

std::string RunProgramAndOutput2Memory(const std::string& program, const std::string& parameters,
                                       const std::string& directory, bool withErrors,
                                       int64_t timeoutMs) {
    return RunProgramAndOutput2Memory(tk::ProgramArguments(program, parameters), directory,
                                      withErrors, timeoutMs);
}

std::string RunProgramAndOutput2String(const std::vector<std::string>& argv,
                                       const std::string& directory, bool withErrors, int format,
                                       int64_t timeoutMs) {
    CallstackScope s("RunProgramAndOutput2String");
    return OutputText(CaptureProgram(argv, directory, withErrors, timeoutMs), format);
}

std::string RunProgramAndOutput2String(const std::string& program, const std::string& parameters,
                                       const std::string& directory, bool withErrors, int format,
                                       int64_t timeoutMs) {
    return RunProgramAndOutput2String(tk::ProgramArguments(program, parameters), directory,
                                      withErrors, format, timeoutMs);
}

namespace testing_hooks {
void SetOutputGrowthLimit(size_t bytes) { g_growthLimit = bytes; }
}  // namespace testing_hooks
