// The local HTTPS bench: certificate through openssl, the server script through the process
// launcher with a handle of its own, and the environment wget reads.
#include "tests/support/https_bench.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/process.h"
#include "tests/support/test_support.h"

namespace testsupport {

namespace {

// Records whether the variable was set and what it held before overwriting it, so that Restore can
// bring back the earlier state exactly, including its absence.
void SaveAndSet(const char* name, const std::string& value, bool& had, std::string& old) {
    const char* current = std::getenv(name);
    had = current != nullptr;
    old = current ? current : "";
    setenv(name, value.c_str(), 1);
}

// A variable that had no value before is unset, not set to an empty string, so later code sees the
// environment as it was before the bench.
void Restore(const char* name, bool had, const std::string& old) {
    if (had) {
        setenv(name, old.c_str(), 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace

// Each step that fails writes error_ and returns at once, leaving the later members untouched; the
// destructor's Stop still removes whatever was already made, such as the folder.
HttpsBench::HttpsBench(int lifetimeSeconds) {
    folder_ = MakeTempDir("tekavo-https-bench");
    if (folder_.empty()) {
        error_ = "no private folder";
        return;
    }
    root_ = folder_ + "/root";
    log_ = folder_ + "/requests.log";
    wgetrc_ = folder_ + "/wgetrc";
    std::filesystem::create_directories(root_);
    const std::string cert = folder_ + "/cert.pem";
    const std::string key = folder_ + "/key.pem";
    int status = tk::RunProgramWait({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                                     "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                                     "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    if (status != 0) {
        error_ = "openssl could not make the certificate (status " + std::to_string(status) + ")";
        return;
    }
    const std::string portFile = folder_ + "/port";
    server_ = tk::RunProgram({"python3", TEKAVO_TEST_SUPPORT_DIR "/https_server.py", "--root",
                              root_, "--cert", cert, "--key", key, "--port-file", portFile, "--log",
                              log_, "--lifetime", std::to_string(lifetimeSeconds)},
                             folder_, tk::ProgramOpen);
    if (!server_) {
        error_ = "python3 could not be started";
        return;
    }
    // A generous deadline for the server to come up, checked often.
    for (int i = 0; i < 500 && port_ == 0; ++i) {
        const std::string text = ReadFile(portFile);
        // An empty file means the server has not written its port yet; a dead server ends the wait
        // early instead of running out the deadline.
        if (!text.empty()) {
            port_ = std::atoi(text.c_str());
            break;
        }
        if (!tk::ProgramRunning(server_)) break;
        g_usleep(20000);
    }
    if (port_ == 0) {
        error_ = "the server did not come up: " + ReadFile(log_);
        return;
    }
    // The environment is changed only after port_ is set, and Stop restores it only while port_ is
    // nonzero, so the saved values are put back only when they were actually saved.
    WriteFile(wgetrc_, "ca_certificate = " + cert + "\n");
    SaveAndSet("WGETRC", wgetrc_, hadWgetrc_, oldWgetrc_);
    SaveAndSet("no_proxy", "127.0.0.1,localhost", hadNoProxy_, oldNoProxy_);
}

HttpsBench::~HttpsBench() { Stop(); }

std::string HttpsBench::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

// The path is joined under the served root and its parent folders are made, so nested paths such
// as "a/b/page" can be served.
void HttpsBench::Serve(const std::string& relativePath, const std::string& content) const {
    const std::filesystem::path path = root_ + "/" + relativePath;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), content);
}

std::vector<std::string> HttpsBench::RequestLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log_));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The server is ended and waited for before the folder is removed, so nothing still writes into
// it; each part is reset, so a second call does nothing.
void HttpsBench::Stop() {
    if (server_) {
        tk::KillProgram(server_);
        tk::WaitProgram(server_, tk::kNone);
        tk::CloseProgram(server_);
        server_ = 0;
    }
    if (port_) {
        Restore("WGETRC", hadWgetrc_, oldWgetrc_);
        Restore("no_proxy", hadNoProxy_, oldNoProxy_);
        port_ = 0;
    }
    if (!folder_.empty()) {
        RemoveTree(folder_);
        folder_.clear();
    }
}

SilentListener::SilentListener() {
    // Port 0 lets the kernel choose a free loopback port; the socket listens but nothing here
    // accepts or answers, so clients connect and then hear nothing.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    // getsockname reads back the port the kernel chose.
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace testsupport
