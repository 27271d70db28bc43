// The foundation library's operations on processes: the own process id, opening an address in
// the desktop's browser, and running an external program to capture its standard output (and on
// request its error output) as bytes or as text.
//
// Output blocks are byte strings here; the empty string stands for "no block".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process_facts.h"

int64_t GetProcessId();

// Starts "x-www-browser" with the address as its only argument and does not wait. An address
// that begins with "-" (it would be read as an option) or is empty is refused.
void OpenUrlInBrowser(const std::string& url);

// The whole standard output of a program started with a handle and its output piped (handle 0:
// none). Error output is drained at the same time and stays with the handle. Returns once the
// program has closed its output and ended; with a time-out in milliseconds the program is killed
// when it runs longer, and what it wrote until then is returned.
std::string ReadProgramStream(int64_t handle, int64_t timeoutMs = tk::kNone);

// Runs the program and returns its output block: the standard output byte for byte, then, when
// withErrors is set and the program wrote error lines, U+0001, every error line followed by LF,
// and a zero character, all as UTF-16 little-endian. Empty when the program could not be started
// or wrote nothing. The first form splits the parameter text into arguments; the second takes
// the arguments as they are (for text from outside, which must stay one argument).
std::string RunProgramAndOutput2Memory(const std::string& program, const std::string& parameters,
                                       const std::string& directory, bool withErrors,
                                       int64_t timeoutMs = tk::kNone);
std::string RunProgramAndOutput2Memory(const std::vector<std::string>& argv,
                                       const std::string& directory, bool withErrors,
                                       int64_t timeoutMs = tk::kNone);

// The same as text: the standard output decoded in format (2 UTF-8, 24 8-bit text, 25 UTF-16
// little-endian) up to its first zero character, followed by U+0001 and the error lines when
// withErrors is set and there were any.
std::string RunProgramAndOutput2String(const std::string& program, const std::string& parameters,
                                       const std::string& directory, bool withErrors, int format,
                                       int64_t timeoutMs = tk::kNone);
std::string RunProgramAndOutput2String(const std::vector<std::string>& argv,
                                       const std::string& directory, bool withErrors, int format,
                                       int64_t timeoutMs = tk::kNone);

namespace testing_hooks {
// Makes every growth of a captured output beyond this many bytes fail, as a failed allocation
// would (0: no limit).
void SetOutputGrowthLimit(size_t bytes);
}  // namespace testing_hooks
