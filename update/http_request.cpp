// HTTP GET through wget: the argument vector, the wait with its time-out and the reading of the
// two files wget leaves.
#include "update/http_request.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "foundation/callstack.h"
#include "foundation/file_reading.h"
#include "foundation/programs.h"
#include "foundation/regex_extract.h"
#include "foundation/temp_files.h"
#include "platform/pcre_regex.h"
#include "platform/process.h"

int64_t HttpRequestCounter = 0;
std::recursive_mutex HttpRequestMutex;

namespace {

constexpr int64_t kMaxRequestId = 999999;
// How often the body file is measured while a capped request runs.
constexpr int64_t kCapCheckMs = 10;

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

int64_t NextRequestId() {
    std::lock_guard<std::recursive_mutex> lock(HttpRequestMutex);
    if (++HttpRequestCounter > kMaxRequestId) HttpRequestCounter = 1;
    return HttpRequestCounter;
}

// A body is shown as text unless the headers name a type that is no text.
bool IsDisplayable(const std::string& log) {
    const std::string lower = AsciiLower(log);
    return lower.find("content-type:") == std::string::npos ||
           lower.find("content-type: text/") != std::string::npos ||
           lower.find("javascript") != std::string::npos || lower.find("xml") != std::string::npos;
}

// wget's log of one request: its headers and a few lines per attempt.
constexpr uint64_t kMaxLogBytes = 1024 * 1024;

void RemoveRequestFiles(int64_t id) {
    unlink(HttpLogPath(id).c_str());
    unlink(HttpBodyPath(id).c_str());
}

bool BodyLargerThan(int64_t id, uint64_t maxBytes) {
    struct stat st;
    return maxBytes != kAnyBodySize && lstat(HttpBodyPath(id).c_str(), &st) == 0 &&
           static_cast<uint64_t>(st.st_size) > maxBytes;
}

// Waits for wget; false when it had to be killed, at the time-out or because its body file grew
// past the cap (measured while it arrives, so an endless body never fills the disk).
bool WaitForWget(int64_t handle, int64_t id, int64_t limit, uint64_t maxBytes) {
    bool ended = false;
    if (maxBytes == kAnyBodySize) {
        ended = tk::WaitProgram(handle, limit);
    } else {
        const int64_t deadline = g_get_monotonic_time() / 1000 + limit;
        while (!(ended = tk::WaitProgram(handle, kCapCheckMs))) {
            if (BodyLargerThan(id, maxBytes)) break;
            if (limit != tk::kNone && g_get_monotonic_time() / 1000 >= deadline) break;
        }
    }
    if (!ended) {
        tk::KillProgram(handle);
        tk::WaitProgram(handle, tk::kNone);
    }
    return ended;
}

void WarnTooLarge(const std::string& url, uint64_t maxBytes) {
    LogWarning("The answer to " + url + " passed " + std::to_string(maxBytes) +
               " bytes; the download was stopped and removed");
}

}  // namespace

int ContentTypeRegex() {
    static const int regex = tk::CreateRegularExpression(
        "content-type:\\s*(.*?)$", PCRE_CASELESS | PCRE_MULTILINE | PCRE_DOTALL);
    return regex;
}

std::string DecodeHttpUrlEscapes(std::string_view url) {
    std::string text(url);
    for (const auto& [escape, plain] : {std::pair{"%3f", '?'}, {"%3d", '='}, {"%26", '&'}}) {
        std::string result;
        size_t i = 0;
        while (i < text.size()) {
            if (i + 3 <= text.size() && AsciiLower(std::string_view(text).substr(i, 3)) == escape) {
                result += plain;
                i += 3;
            } else {
                result += text[i++];
            }
        }
        text = std::move(result);
    }
    return text;
}

std::string HttpLogPath(int64_t id) {
    return GetTemporaryDirectory4HalvikPbi() + "wget_o_" + std::to_string(id) + ".out." +
           std::to_string(GetProcessId());
}

std::string HttpBodyPath(int64_t id) {
    return GetTemporaryDirectory4HalvikPbi() + "wget_" + std::to_string(id) + ".out." +
           std::to_string(GetProcessId());
}

int64_t _GetHttpResponse(const std::string& url, int64_t timeout, bool /*withHeaders*/,
                         const std::string& referer, bool noProxy, bool noRedirect,
                         uint64_t maxBodyBytes) {
    CallstackScope s("_GetHttpResponse");
    const std::string target = DecodeHttpUrlEscapes(url);
    const int64_t id = NextRequestId();
    // One argument each: the referer keeps no quotes, and the url after "--" is never read as an
    // option nor split. Certificate checking is named on the command line, so no wgetrc can turn
    // it off.
    std::vector<std::string> argv{"wget"};
    if (!referer.empty()) argv.push_back("--referer=" + referer);
    for (const std::string& a : {std::string("-S"), std::string("-o"), HttpLogPath(id),
                                 std::string("-O"), HttpBodyPath(id), std::string("-t"),
                                 std::string("0"), std::string("--check-certificate=on")}) {
        argv.push_back(a);
    }
    if (noProxy) argv.push_back("--no-proxy");
    if (noRedirect) argv.push_back("--max-redirect=0");
    argv.push_back("--");
    argv.push_back(target);

    const int64_t handle = tk::RunProgram(argv, GetTemporaryDirectory4HalvikPbi(), tk::ProgramOpen);
    if (!handle) return id;  // not started: the reads then find no files
    const int64_t limit = timeout == tk::kNone ? tk::kNone : std::max<int64_t>(timeout, 0);
    const bool ended = WaitForWget(handle, id, limit, maxBodyBytes);
    tk::CloseProgram(handle);
    return ended ? id : -id;
}

std::string GetHttpResponse2String(const std::string& url, int64_t timeout, bool withHeaders,
                                   const std::string& referer, bool noProxy, bool noRedirect,
                                   uint64_t maxBodyBytes) {
    CallstackScope s("GetHttpResponse2String");
    const int64_t id =
        _GetHttpResponse(url, timeout, withHeaders, referer, noProxy, noRedirect, maxBodyBytes);
    const int64_t n = id < 0 ? -id : id;
    std::string result, logBytes, bodyBytes;
    bool tooLarge = BodyLargerThan(n, maxBodyBytes), logTooLarge = false;
    if (!tooLarge && id >= 1) {
        // A file that is not ours or a link is read as none.
        ReadOwnFileBytes(HttpLogPath(id), logBytes, kMaxLogBytes, &logTooLarge);
    }
    if (tooLarge || logTooLarge) {
        WarnTooLarge(url, tooLarge ? maxBodyBytes : kMaxLogBytes);
        result = "***TOO LARGE***";
    } else if (id < 1) {
        result = "***TIMEOUT***";
    } else {
        const std::string log = DecodeFileBytes(logBytes, 2).text;
        if (withHeaders) result = log + '\x01';
        if (!IsDisplayable(log)) {
            result += "Cannot display content-type \"" +
                      ExtractRegularExpression1(ContentTypeRegex(), log, 1, true) + "\"\n";
        } else if (ReadOwnFileBytes(HttpBodyPath(id), bodyBytes, maxBodyBytes, &tooLarge) ||
                   !tooLarge) {
            result += DecodeFileBytes(bodyBytes, FindUtf8Declaration(log) ? 2 : 0).text + '\n';
        } else {
            WarnTooLarge(url, maxBodyBytes);
            result = "***TOO LARGE***";
        }
    }
    RemoveRequestFiles(n);
    return result;
}

HttpBody GetHttpResponse2Memory(const std::string& url, int64_t timeout, bool withHeaders,
                                const std::string& referer, bool noProxy, bool noRedirect,
                                uint64_t maxBodyBytes) {
    CallstackScope s("GetHttpResponse2Memory");
    const int64_t id =
        _GetHttpResponse(url, timeout, withHeaders, referer, noProxy, noRedirect, maxBodyBytes);
    const int64_t n = id < 0 ? -id : id;
    HttpBody body;
    bool tooLarge = BodyLargerThan(n, maxBodyBytes);
    if (!tooLarge && id >= 1) {
        // The size is taken from the opened file: a link in its place is not followed.
        ReadOwnFileBytes(HttpBodyPath(id), body.bytes, maxBodyBytes, &tooLarge);
    }
    if (tooLarge) {
        WarnTooLarge(url, maxBodyBytes);
        body.status = HttpBodyStatus::TooLarge;
    } else if (id < 1) {
        body.status = HttpBodyStatus::TimedOut;
    } else {
        body.status = body.bytes.empty() ? HttpBodyStatus::Empty : HttpBodyStatus::Received;
    }
    RemoveRequestFiles(n);
    return body;
}
