// A local HTTPS bench for tests of the downloader: a throw-away certificate, a Python HTTPS
// server on 127.0.0.1 serving a private folder, and a wgetrc that trusts that certificate. Also
// a listener that never answers, for time-outs. Only loopback addresses are used, and the server
// stops by itself after its lifetime even when a test crashes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class HttpsBench {
  public:
    // Makes the folder and the certificate and starts the server (waiting at most 10 s for it);
    // sets WGETRC to a file trusting the certificate and no_proxy to the loopback names.
    explicit HttpsBench(int lifetimeSeconds = 120);
    // Stop().
    ~HttpsBench();
    HttpsBench(const HttpsBench&) = delete;
    HttpsBench& operator=(const HttpsBench&) = delete;

    // False when the certificate or the server could not be made; Error() tells why.
    bool Started() const { return port_ > 0; }
    const std::string& Error() const { return error_; }
    // "https://127.0.0.1:<port>".
    std::string BaseUrl() const;
    // The served folder; a request for /a/b reads Root() + "/a/b".
    const std::string& Root() const { return root_; }
    // The private folder of the bench (certificate, wgetrc, logs, the served folder).
    const std::string& Folder() const { return folder_; }
    const std::string& WgetrcPath() const { return wgetrc_; }
    // Writes a served file at a path below the root (folders are made as needed).
    void Serve(const std::string& relativePath, const std::string& content) const;
    // The request lines the server logged so far ("GET /path HTTP/1.1"), oldest first.
    std::vector<std::string> RequestLines() const;
    // Ends the server by its handle, restores WGETRC and no_proxy and removes the folder.
    void Stop();

  private:
    std::string folder_, root_, wgetrc_, log_, error_;
    int port_ = 0;
    int64_t server_ = 0;
    bool hadWgetrc_ = false, hadNoProxy_ = false;
    std::string oldWgetrc_, oldNoProxy_;
};

// A socket listening on 127.0.0.1 that never accepts: a client connects and then waits for an
// answer that never comes.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
