// Temporary folders, files and stub programs for the tests.
#include "tests/support/test_support.h"

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {
namespace {
// Ends each call in a stub's record; an argument is never this line ("--" may well be one).
const std::string kEndOfCall = "<end of call>";
}  // namespace

std::string MakeTempDir(const std::string& stem) {
    std::string tmpl = std::string(g_get_tmp_dir()) + "/" + stem + "-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* dir = g_mkdtemp(buf.data());
    return dir ? std::string(dir) : std::string();
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string UserName(unsigned uid) {
    const struct passwd* user = getpwuid(uid);
    return user ? user->pw_name : "uid " + std::to_string(uid);
}

std::string WriteStubProgram(const std::string& dir, const std::string& name,
                             const std::string& extra, int status) {
    std::string path = dir + "/" + name;
    std::string log = dir + "/" + name + ".log";
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log +
                         "'; done\nprintf -- '%s\\n' '" + kEndOfCall + "' >> '" + log + "'\n" +
                         extra + "\nexit " + std::to_string(status) + "\n";
    WriteFile(path, script);
    chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::vector<std::string>> ReadStubCalls(const std::string& dir,
                                                    const std::string& name) {
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(ReadFile(dir + "/" + name + ".log"));
    std::vector<std::string> current;
    std::string line;
    while (std::getline(in, line)) {
        if (line == kEndOfCall) {
            calls.push_back(current);
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return calls;
}

void PrependPath(const std::string& dir) {
    const char* old = std::getenv("PATH");
    std::string path = dir + ":" + (old ? old : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
}

void SetHome(const std::string& dir) { setenv("HOME", dir.c_str(), 1); }

int64_t RealMilliseconds() { return g_get_monotonic_time() / 1000; }

}  // namespace testsupport
