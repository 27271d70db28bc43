// Helpers shared by the tests: private temporary folders, HOME redirection and stub programs
// placed first on PATH that record their arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh private directory under the system's temporary folder (removed by RemoveTree).
std::string MakeTempDir(const std::string& stem = "tekavo-test");
void RemoveTree(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
// The name of a user id as warnings give a file's owner ("uid N" when the system knows none).
std::string UserName(unsigned uid);

// Writes an executable stub called `name` into `dir` that appends each argument on a line of
// its own to `dir`/`name`.log, followed by a line "<end of call>" after every call, then runs
// `extra` (shell text) and exits with `status`.
std::string WriteStubProgram(const std::string& dir, const std::string& name,
                             const std::string& extra = "", int status = 0);
// The calls a stub recorded: one vector of arguments per call.
std::vector<std::vector<std::string>> ReadStubCalls(const std::string& dir,
                                                    const std::string& name);
// Puts dir first on PATH for the rest of the process.
void PrependPath(const std::string& dir);
// Sets HOME to dir for the rest of the process.
void SetHome(const std::string& dir);

// Milliseconds of the real monotonic clock, which the elapsed-time override does not touch:
// deadlines of test loops use it while a test drives the program's own clock.
int64_t RealMilliseconds();

}  // namespace testsupport
