// HTTP GET through the external downloader "wget": one wget per request, its log (with the
// server's response headers) and the body in two files of the per-process temporary directory,
// read back as text or as bytes and then removed. Requests block the calling (GUI) thread until
// wget ends or the time-out kills it. What to ask for and what the answer means is the update
// check's business.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The running number of this process's requests; only _GetHttpResponse advances it.
extern int64_t HttpRequestCounter;
// Guards HttpRequestCounter and nothing else.
extern std::recursive_mutex HttpRequestMutex;
// The compiled "content-type:\s*(.*?)$" (caseless, multi-line, dot-all), made on first use.
int ContentTypeRegex();

// The url as wget gets it: "%3f", "%3d" and "%26" (any letter case) become "?", "=" and "&";
// every other escape stays.
std::string DecodeHttpUrlEscapes(std::string_view url);
// The header log and the body file of request id N.
std::string HttpLogPath(int64_t id);
std::string HttpBodyPath(int64_t id);

// No limit on the size of a body.
constexpr uint64_t kAnyBodySize = UINT64_MAX;

// Runs wget for the url and waits (timeout in ms; -65535 without limit). Returns the request id N
// when wget ended by itself (or could not be started), -N when it was killed at the time-out or
// because the body file grew past maxBodyBytes (watched while it arrives). Both files stay in
// place. withHeaders is accepted and ignored.
int64_t _GetHttpResponse(const std::string& url, int64_t timeout, bool withHeaders,
                         const std::string& referer, bool noProxy, bool noRedirect,
                         uint64_t maxBodyBytes = kAnyBodySize);

// The body as text followed by LF (preceded by the log and U+0001 with withHeaders), the text
// 'Cannot display content-type "<type>"' + LF for a type that is not text, "***TIMEOUT***", or
// "***TOO LARGE***" for a body past maxBodyBytes (which is never read).
std::string GetHttpResponse2String(const std::string& url, int64_t timeout, bool withHeaders,
                                   const std::string& referer, bool noProxy, bool noRedirect,
                                   uint64_t maxBodyBytes = kAnyBodySize);

enum class HttpBodyStatus {
    Received,  // bytes holds the whole body, at least one byte
    Empty,     // the body file was empty or could not be read
    TimedOut,  // wget was killed at the time-out
    TooLarge,  // the body passed the cap: the download was stopped and nothing read
};
struct HttpBody {
    HttpBodyStatus status = HttpBodyStatus::Empty;
    std::string bytes;
};
// The body's bytes, at most maxBodyBytes of them. withHeaders is accepted and ignored.
HttpBody GetHttpResponse2Memory(const std::string& url, int64_t timeout, bool withHeaders,
                                const std::string& referer, bool noProxy, bool noRedirect,
                                uint64_t maxBodyBytes = kAnyBodySize);
