// Address look-ups that the workbench itself does not call: the registrable domain of a URL by the
// embedded Public Suffix List, the IPv4 addresses in a text, the address of a URL's domain through
// the system's "host" and the country of an address through a "whois" query to the server named
// by the environment variable TEKAVO_WHOIS_SERVER (unset: no query). Meant for the GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Lower-cased suffixes of the Public Suffix List (wildcard rules as their suffix, the empty key
// included), filled at the first GetDomain.
extern std::unordered_map<std::string, uint8_t> PublicSuffixRules;
// The number of the compiled IPv4 address pattern; 0 until the first ExtractIPsFromString.
extern int Ipv4AddressRegex;

// How long "host" and "whois" may run before they are killed and their output so far is used.
constexpr int64_t kAddressLookupTimeoutMs = 10000;

// The registrable domain of the URL's host; a host without listed suffix gives itself, or the
// empty text with emptyIfUnlisted set.
std::string GetDomain(const std::string& url, bool emptyIfUnlisted);
// Clears the list and fills it with the dotted IPv4 addresses of the text, in order; returns
// their number.
int64_t ExtractIPsFromString(const std::string& text, std::vector<std::string>& list);
// The first IPv4 address "host" gives for the URL's domain (a host that is an address itself
// gives that address); the empty text when there is none or the domain is no host name.
std::string GetIpForUrl(const std::string& url);
// The country code the look-up server gives for a dotted IPv4 address; the empty text when the
// address or the server is not valid or nothing usable came back.
std::string GetCountryForIp(const std::string& ip);

namespace testing_hooks {
// Replaces the programs' time-out (negative: back to kAddressLookupTimeoutMs).
void SetAddressLookupTimeout(int64_t ms);
}  // namespace testing_hooks
