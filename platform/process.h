// The process launcher of the layer: external programs start with an argument vector, searched
// along PATH when the name holds no "/", never through a shell. A program runs on by itself, or
// is kept under a handle through which the caller waits for it, kills it and reads its standard
// output and error output through pipes. Both pipes are drained together, so a program that
// fills one of them never stalls while the caller waits on the other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_facts.h"

namespace tk {

enum ProgramFlags : unsigned {
    ProgramOpen = 1u << 0,        // keep a handle; without it the program runs on by itself
    ProgramReadOutput = 1u << 1,  // standard output through a pipe (needs ProgramOpen)
    ProgramReadError = 1u << 2,   // error output through a pipe (needs ProgramOpen)
};

// Splits a parameter text into arguments at blanks, tabs and line feeds. An argument that begins
// with a double quote runs to the next double quote and loses both; quotes inside an argument
// that begins otherwise remain.
std::vector<std::string> SplitProgramParameters(std::string_view parameters);
// The argument vector of a program name and its parameter text.
std::vector<std::string> ProgramArguments(const std::string& program, std::string_view parameters);

// Starts argv[0] with the arguments argv[1...] in directory (empty: the current one). Returns
// the handle (positive) with ProgramOpen, 1 for a program started without it, 0 when it could
// not be started.
int64_t RunProgram(const std::vector<std::string>& argv, const std::string& directory,
                   unsigned flags);
// The same with a parameter text split by SplitProgramParameters. Text from outside (a path, an
// address) belongs in the vector form, where it stays one argument.
int64_t RunProgram(const std::string& program, std::string_view parameters,
                   const std::string& directory, unsigned flags);

bool IsProgram(int64_t handle);
int64_t ProgramPid(int64_t handle);
// True while the program has not ended.
bool ProgramRunning(int64_t handle);
// Waits for the end (timeoutMs kNone: without limit), draining open pipes meanwhile. True when
// the program has ended.
bool WaitProgram(int64_t handle, int64_t timeoutMs = kNone);
// The exit status of an ended program; -1 while it runs or when a signal ended it.
int ProgramExitCode(int64_t handle);
// Ends the program with SIGKILL (it still has to be waited for or released).
void KillProgram(int64_t handle);

// Moves whatever both pipes hold into the handle's buffers, waiting up to timeoutMs (0: not at
// all; kNone: without limit) for something to arrive. True when data arrived or a pipe closed.
bool PumpProgramPipes(int64_t handle, int64_t timeoutMs);
// Bytes of standard output waiting in the buffer, after a look at the pipes that does not wait.
size_t AvailableProgramOutput(int64_t handle);
// Takes up to size buffered bytes of standard output without waiting; returns their number.
size_t ReadProgramData(int64_t handle, void* buffer, size_t size);
// True while standard output may still deliver: its pipe is open or bytes wait in the buffer.
bool ProgramOutputPending(int64_t handle);
// Takes the next line of error output (without its line end) without waiting: a complete line,
// or the last unended line once the pipe has closed; the empty text when none waits.
std::string ReadProgramError(int64_t handle);
bool ProgramErrorPending(int64_t handle);

// Closes the pipes and forgets the handle. A program still running runs on; the layer reaps it
// when it ends.
void CloseProgram(int64_t handle);

}  // namespace tk
