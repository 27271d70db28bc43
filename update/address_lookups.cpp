// Address look-ups: registrable domains by the Public Suffix List, IPv4 addresses in a text, and
// the "host" and "whois" queries.
#include "update/address_lookups.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "foundation/callstack.h"
#include "foundation/memory_strings.h"
#include "foundation/programs.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "platform/text_formats.h"
#include "platform/unicode.h"
#include "resources/resources.h"

std::unordered_map<std::string, uint8_t> PublicSuffixRules;
int Ipv4AddressRegex = 0;

namespace {

int64_t g_timeoutMs = kAddressLookupTimeoutMs;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A rule line kept as a suffix: nothing but ASCII letters, digits, "_", "." and "-".
bool IsPlainSuffix(std::string_view line) {
    for (char c : line) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_' && c != '.' && c != '-') {
            return false;
        }
    }
    return true;
}

void LoadPublicSuffixRules() {
    const EmbeddedResource* list = FindEmbeddedResource("public_suffix_list.dat");
    if (!list) return;
    OpenMemoryString(list->data, static_cast<int64_t>(list->size), tk::FormatUtf8);
    while (!EOM(list->data)) {
        std::string line = ReadMemoryString(list->data);
        for (size_t at; (at = line.find("*.")) != std::string::npos;) line.erase(at, 2);
        if (IsPlainSuffix(line)) PublicSuffixRules[utf::ToLower(line)] = 1;
    }
    CloseMemoryString(list->data);
}

std::string WithScheme(const std::string& url) {
    return url.find("://") == std::string::npos ? "http://" + url : url;
}

// The lower-cased host of a URL: after "://" and a user part ending in "@", up to the first
// ":", "/", "?" or "#". An "@" in the path, the query or the fragment is no user part.
std::string UrlHost(const std::string& url) {
    std::string_view rest(url);
    const size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    return utf::ToLower(rest.substr(0, rest.find(':')));
}

// Four decimal octets of 0 to 255 joined by ".".
bool IsDottedQuad(std::string_view text) {
    int octets = 0;
    size_t i = 0;
    while (true) {
        size_t digits = 0;
        int value = 0;
        while (i < text.size() && IsAsciiDigit(text[i]) && digits < 4) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        if (++octets == 4) return i == text.size();
        if (i >= text.size() || text[i] != '.') return false;
        ++i;
    }
}

// A name that can only be read as a host name, never as an option: dot-separated labels of
// letters, digits, "-" and "_", none empty and none beginning with "-", 253 characters at most.
bool IsHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(name.find('.', start), name.size());
        const std::string_view label = name.substr(start, end - start);
        if (label.empty() || label[0] == '-') return false;
        for (char c : label) {
            if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-' && c != '_') return false;
        }
        if (end == name.size()) return true;
        start = end + 1;
    }
}

// Field number (1-based) of the text split at the separator; empty beyond the last.
std::string_view Field(std::string_view text, int number, char separator) {
    for (int k = 1; k < number; ++k) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos) return {};
        text.remove_prefix(at + 1);
    }
    return text.substr(0, text.find(separator));
}

std::string_view TrimBlanksTabsAndCr(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string GetDomain(const std::string& url, bool emptyIfUnlisted) {
    CallstackScope s("GetDomain");
    if (PublicSuffixRules.empty()) LoadPublicSuffixRules();
    const std::string host = UrlHost(WithScheme(url));
    size_t pos = 0;
    while (true) {
        const std::string candidate = host.substr(pos);
        if (PublicSuffixRules.count(candidate)) {
            const size_t cut = candidate.size() + 1;
            const std::string rest = host.size() > cut ? host.substr(0, host.size() - cut) : "";
            const size_t dot = rest.rfind('.');
            return (dot == std::string::npos ? rest : rest.substr(dot + 1)) + "." + candidate;
        }
        const size_t dot = host.find('.', pos);
        if (dot == std::string::npos) return emptyIfUnlisted ? std::string() : host;
        pos = dot + 1;
    }
}

int64_t ExtractIPsFromString(const std::string& text, std::vector<std::string>& list) {
    CallstackScope s("ExtractIPsFromString");
    if (!Ipv4AddressRegex) {
        const std::string octet = "(\\d|\\d\\d|[0-1]\\d\\d|2[0-4]\\d|25[0-5])";
        Ipv4AddressRegex = tk::CreateRegularExpression(
            "(^|\\D)" + octet + "\\." + octet + "\\." + octet + "\\." + octet + "(\\D|$)",
            tk::RegexNoCase | tk::RegexMultiLine);
    }
    ExtractRegularExpression2List(Ipv4AddressRegex, text, list, 0, false, false);
    // The characters matched around the address (no digit, or nothing at a line's ends) go.
    for (std::string& element : list) {
        const std::u32string characters = utf::ToCodePoints(element);
        if (characters.empty()) continue;
        auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
        const size_t first = isDigit(characters.front()) ? 0 : 1;
        const size_t last = characters.size() - (isDigit(characters.back()) ? 0 : 1);
        element = utf::FromCodePoints(
            std::u32string_view(characters).substr(first, last > first ? last - first : 0));
    }
    return static_cast<int64_t>(list.size());
}

std::string GetIpForUrl(const std::string& url) {
    CallstackScope s("GetIpForUrl");
    // "host" would look an address up in reverse and answer with the reversed address.
    const std::string host = UrlHost(WithScheme(url));
    if (IsDottedQuad(host)) return host;
    const std::string domain = GetDomain(url, false);
    if (!IsHostName(domain)) return {};
    const std::string output = RunProgramAndOutput2String(std::vector<std::string>{"host", domain},
                                                          "", false, tk::FormatAscii, g_timeoutMs);
    std::vector<std::string> addresses;
    return ExtractIPsFromString(output, addresses) > 0 ? addresses.front() : std::string();
}

std::string GetCountryForIp(const std::string& ip) {
    CallstackScope s("GetCountryForIp");
    const char* server = std::getenv("TEKAVO_WHOIS_SERVER");
    if (!server || !IsHostName(server) || !IsDottedQuad(ip)) return {};
    const std::string output =
        RunProgramAndOutput2String(std::vector<std::string>{"whois", "-h", server, " -c " + ip}, "",
                                   false, tk::FormatAscii, g_timeoutMs);
    // A whois server may end its lines with CR LF.
    return std::string(TrimBlanksTabsAndCr(Field(Field(output, 2, '\n'), 3, '|')));
}

namespace testing_hooks {
void SetAddressLookupTimeout(int64_t ms) { g_timeoutMs = ms < 0 ? kAddressLookupTimeoutMs : ms; }
}  // namespace testing_hooks
